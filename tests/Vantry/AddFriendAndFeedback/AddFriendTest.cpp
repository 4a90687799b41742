// The add-friend page and the contacts page against the fake backend: look-ups
// and their outcomes, sending to each kind of person, the contact sections and
// row states, the batched look-up and the search.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Social/Screens/AddFriendView.h"
#include "Social/Screens/ImportContactsView.h"

#include "platform/core/Async.h"
#include "platform/system/ContactStore.h"
#include "platform/system/FilePanel.h"
#include "platform/system/OpenUrl.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Text.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <QFile>
#include <QFileInfo>

namespace add_friend_test {
using namespace vantry;
using vantry::testing::BackendTest;

// Each test starts from an empty contact folder, a reset contact store, a file panel that answers
// at once with no files, and a fake UI clock. Tests call the state objects directly, or hand one
// to a view inside a Harness and keep a shared pointer to it, so the page and the test see the
// same state. Look-ups and requests start detached, so a test pumps the loop with runUntil or
// waitForBackgroundWork before it checks their results. Accounts, friendships and contact cards
// have to be in place before the call that reads them.
class AddFriendPageTest : public BackendTest {
 protected:
  void SetUp() override {
    // The base comes up first because the steps below build on it; TearDown undoes them before it
    // calls the base.
    BackendTest::SetUp();
    ui::clock::useFake(true);
    // Cards left on disk by another test would be read as this user's contacts, so the folder goes
    // as well as the store's own state.
    QDir(platform::ContactStore::contactsDir()).removeRecursively();
    platform::ContactStore::resetForTesting();
    // An empty list of files is the answer of a panel closed without a choice. It comes
    // synchronously, so nothing waits for a real dialog.
    platform::FilePanel::setPresenterForTesting(
        [](const platform::FilePanelRequest &, platform::FilePanel::Handler done) { done(std::vector<QString>{}); });
  }
  void TearDown() override {
    // An empty handler takes the fake presenter away again, so it does not outlive the test.
    platform::FilePanel::setPresenterForTesting({});
    platform::ContactStore::resetForTesting();
    QDir(platform::ContactStore::contactsDir()).removeRecursively();
    ui::clock::useFake(false);
    BackendTest::TearDown();
  }
  // Replaces the whole book: WriteOnly truncates the file, so a test with several cards joins them
  // into one call. Call it before the state under test loads. A failed open ends this helper but
  // not the calling test.
  static void writeContacts(const QByteArray &cards) {
    const QString path = platform::ContactStore::contactsDir() + QStringLiteral("/book.vcf");
    // SetUp removed the folder, and QFile::open does not create missing directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cards);
  }
  // The closing line break lets cards be joined with +. Name and address go in unescaped, so pass
  // text without line breaks or vCard separators.
  static QByteArray card(const QString &name, const QString &email) {
    return ("BEGIN:VCARD\nVERSION:3.0\nFN:" + name + "\nEMAIL:" + email + "\nEND:VCARD\n").toUtf8();
  }
  // Returns once the page stops working. A look-up that answers without a request may be finished
  // before the first check, which ends the wait at once. The page is held by reference and must
  // outlive the work.
  void lookUp(AddFriendState &page) {
    platform::detach(page.lookUp());
    ASSERT_TRUE(vantry_test::runUntil([&page] { return !page.isWorking(); }));
  }
  // Keeps the order of the list, so a comparison checks sorting as well as membership.
  static std::vector<QString> names(const std::vector<ContactCandidate> &list) {
    std::vector<QString> out;
    for (const ContactCandidate &c : list) out.push_back(c.name);
    return out;
  }
};

// Each row gets a new page state and a cleared request log, while the one account stays on the
// server for all of them.
TEST_F(AddFriendPageTest, LookUpOutcomes) {
  signIn();
  server.addUser(QStringLiteral("Sam@Vantry.test"), QStringLiteral("secret-2"));
  // `requests` is compared with zero alone, so a failing look-up may reach the backend more than
  // once. `status` is not read when `fails` is set; there the message's prefix is checked instead.
  struct Row {
    const char *name;
    QString typed;
    bool fails;
    std::optional<QString> found;
    std::optional<QString> status;
    bool notFound;
    int requests;
    QString sentAddress;
  };
  const std::vector<Row> rows = {
      {"an account, typed with blanks and capitals", "  Sam@Vantry.test \t", false, "Sam@Vantry.test", std::nullopt,
       false, 1, "Sam@Vantry.test"},
      {"no account", "nobody@vantry.test", false, std::nullopt,
       QStringLiteral("No Vantry user found with that email."), true, 1, "nobody@vantry.test"},
      {"an empty field answers without a request", "", false, std::nullopt,
       QStringLiteral("No Vantry user found with that email."), true, 0, ""},
      {"the look-up fails", "sam@vantry.test", true, std::nullopt, std::nullopt, false, 1, "sam@vantry.test"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    server.clearLog();
    if (row.fails)
      server.scriptFailure("POST", QStringLiteral("/rest/v1/rpc/find_user_by_email"),
                           fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")), 5);
    AddFriendState page;
    page.setEmail(row.typed);
    lookUp(page);
    // Comparing optionals checks in one step whether there is a card and whose it is.
    EXPECT_EQ(page.foundUser() ? std::optional<QString>(page.foundUser()->username) : std::nullopt, row.found);
    EXPECT_EQ(page.notFound(), row.notFound);
    // The text after the prefix comes from the error, so just the start is compared. A missing
    // message becomes an empty string, which fails the check instead of reading an empty optional.
    if (row.fails)
      EXPECT_TRUE(page.statusMessage().value_or(QString()).startsWith(QStringLiteral("Lookup failed: ")))
          << page.statusMessage().value_or(QString()).toStdString();
    else
      EXPECT_EQ(page.statusMessage(), row.status);
    EXPECT_EQ(page.email(), row.typed) << "the field keeps what was typed";
    // Lets work that outlasts the look-up finish while the page still exists and before the log is
    // read.
    ASSERT_TRUE(waitForBackgroundWork());
    const auto sent = server.requests("POST", QStringLiteral("/rest/v1/rpc/find_user_by_email"));
    if (row.requests == 0) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent.front().request.json()->object().value("lookup_email").toString(), row.sentAddress);
    }
    // Scripted failures that were not used up would otherwise hit the next row's look-up.
    server.clearScriptedFailures();
  }
}

// Two look-ups overlap: the first is parked at the server, the second ends before it. When the
// first reply arrives at last, it must not replace the newer answer.
TEST_F(AddFriendPageTest, ALookUpThatEndsAfterANewerOneStartedIsDropped) {
  signIn();
  server.addUser(QStringLiteral("sam@vantry.test"), QStringLiteral("secret-2"));
  AddFriendState page;
  page.setEmail(QStringLiteral("sam@vantry.test"));
  // The hold has to be in place before the look-up starts, or the reply could arrive before the
  // second one begins.
  server.holdPath(QStringLiteral("/rest/v1/rpc/find_user_by_email"));
  platform::detach(page.lookUp());
  // Makes sure the older look-up has really reached the server, so it is in flight when the newer
  // one starts.
  ASSERT_TRUE(server.waitForRequests("POST", QStringLiteral("/rest/v1/rpc/find_user_by_email"), 1));
  // Blank text is answered without a request. A real address would be stuck behind the same hold.
  page.setEmail(QStringLiteral("   "));
  lookUp(page);  // answers at once: no account
  EXPECT_TRUE(page.notFound());
  server.releaseHeld();
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_FALSE(page.foundUser().has_value()) << "the older look-up's account is not shown";
  EXPECT_TRUE(page.notFound());
  EXPECT_FALSE(page.isWorking());
}

// Needs no sign-in: picking a contact whose account is already known fills the card without a
// look-up.
TEST_F(AddFriendPageTest, TheFieldsChangeHookKeepsTheCardOnlyForItsUsername) {
  AddFriendState page;
  page.contactPicked({"c1", "Ann Lee", "ann@example.test"}, PartnerProfile{"u-ann", "ann@vantry.test"});
  page.setEmail(QStringLiteral(" ANN@vantry.test\t"));
  EXPECT_TRUE(page.foundUser().has_value()) << "the same username, in other case and with blanks";
  EXPECT_EQ(page.statusMessage(), QStringLiteral("Ann Lee is on Vantry."));
  // Set by hand, so that the next edit has something to clear besides the card and its message.
  page.notFound = true;
  // One letter short of the username is already another address, so card, message and not-found
  // mark all go together.
  page.setEmail(QStringLiteral("ann@vantry.tes"));
  EXPECT_FALSE(page.foundUser().has_value());
  EXPECT_FALSE(page.statusMessage().has_value());
  EXPECT_FALSE(page.notFound());
}

// All four people are found by the look-up alike; the differences come out when the request is
// sent. The last row is the one that changes the server, by making a new friendship, so it cannot
// disturb the others.
TEST_F(AddFriendPageTest, SendingToEachKindOfPerson) {
  const QString friendId = server.addUser(QStringLiteral("pal@vantry.test"), QStringLiteral("s")).id;
  const QString askedId = server.addUser(QStringLiteral("asked@vantry.test"), QStringLiteral("s")).id;
  const QString askerId = server.addUser(QStringLiteral("asker@vantry.test"), QStringLiteral("s")).id;
  const fake::FakeUser &me = signIn();
  const QString myId = me.id, myEmail = me.email;
  befriend(myId, friendId);
  // Loads the friendship just stored, so that the client knows it before the rows run. The two
  // request rows below are inserted after this load.
  await(sharing().loadFriends());
  server.tables().insert(QStringLiteral("friend_requests"),
                         QJsonObject{{"id", newUuid()}, {"from_user", myId}, {"to_user", askedId},
                                     {"created_at", "2026-12-01T08:00:00Z"}});
  // The reverse direction of the row above: this person asked first, so sending a request to them
  // makes a friendship instead of a second request.
  server.tables().insert(QStringLiteral("friend_requests"),
                         QJsonObject{{"id", newUuid()}, {"from_user", askerId}, {"to_user", myId},
                                     {"created_at", "2026-12-01T08:00:00Z"}});
  struct Row {
    const char *name;
    QString address;
    QString status;
    bool added;
  };
  const std::vector<Row> rows = {
      {"oneself", myEmail, QStringLiteral("Couldn't send that request: You can't add yourself as a friend."), false},
      {"already a friend", "pal@vantry.test",
       QStringLiteral("Couldn't send that request: pal@vantry.test is already your friend."), false},
      {"already asked", "asked@vantry.test",
       QStringLiteral("Couldn't send that request: You've already asked asked@vantry.test. Waiting on them to accept."),
       false},
      {"they had asked", "asker@vantry.test",
       QStringLiteral("asker@vantry.test had already asked you — you're friends now."), true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto page = std::make_shared<AddFriendState>();
    page->setEmail(row.address);
    lookUp(*page);
    ASSERT_TRUE(page->foundUser().has_value()) << "a look-up does not judge; only the request does";
    int dismissed = 0;
    // The callback counts how often the page asks to be closed, so a double close would show up
    // too.
    platform::detach(page->sendRequest(page->foundUser()->username, [&dismissed] { ++dismissed; }));
    // The message is waited for before the clock moves, so the card is checked while the page is
    // still open.
    ASSERT_TRUE(vantry_test::runUntil([&] { return page->statusMessage().has_value(); }));
    EXPECT_EQ(page->statusMessage(), row.status);
    EXPECT_EQ(page->didAdd(), row.added);
    EXPECT_EQ(page->foundUser().has_value(), true) << "the card stays";
    // Moves the fake UI clock on so that the timed close after a successful add can run; real
    // waiting would not advance it.
    ui::clock::advance(0.9);
    ASSERT_TRUE(vantry_test::runUntil([&] { return !page->isWorking(); }));
    EXPECT_EQ(dismissed, row.added ? 1 : 0);
    ASSERT_TRUE(waitForBackgroundWork());
  }
}

// One page goes through both outcomes in turn, so the second half also shows that nothing of the
// first stays behind.
TEST_F(AddFriendPageTest, PageFoundAndNotFound) {
  FixedClock clock;
  signIn();
  server.addUser(QStringLiteral("sam@vantry.test"), QStringLiteral("secret-2"));
  auto page = std::make_shared<AddFriendState>();
  ui::testing::Harness h(ui::NavigationStack(AddFriendView{{}, page}), {700, 820});
  h.update();
  EXPECT_FALSE(h.find("friends-add-find").isEnabled()) << "an empty field";
  h.tap(h.find("friends-add-email"));
  h.type(QStringLiteral("sam@vantry.test"));
  h.update();
  EXPECT_TRUE(h.find("friends-add-find").isEnabled());
  h.tap(h.find("friends-add-find"));
  // The harness is updated on every turn, so that find looks at the view as it is after the reply.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.find("friends-add-confirm").exists();
  }));
  EXPECT_TRUE(matchesReference(h, "add-friend-found"));

  h.tap(h.find("friends-add-email"));
  // Control+A selects the old address, so the typed one replaces it instead of being added to it.
  h.key(Qt::Key_A, int(Qt::ControlModifier), QStringLiteral("a"));
  h.type(QStringLiteral("nobody@vantry.test"));
  h.update();
  EXPECT_FALSE(h.find("friends-add-confirm").exists()) << "another address drops the card";
  // Return in the field starts the look-up too, without a tap on the button.
  h.key(Qt::Key_Return);
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.find("friends-add-invite").exists();
  }));
  EXPECT_TRUE(h.findText(QStringLiteral("No Vantry user found with that email.")).exists());
  EXPECT_TRUE(matchesReference(h, "add-friend-not-found"));
  ASSERT_TRUE(waitForBackgroundWork());
}

TEST_F(AddFriendPageTest, InvitationMenuCopiesOrWritesAnEmail) {
  std::vector<QUrl> opened;
  // Catches the link instead of opening a mail program; returning true reports it as handled.
  const platform::OpenUrlHandler previous = platform::setOpenUrlHandler([&opened](const QUrl &u) {
    opened.push_back(u);
    return true;
  });
  ui::testing::Harness h(invitationShareMenu(ui::Text(QStringLiteral("Invite")), QStringLiteral("invite")), {300, 200});
  h.update();
  h.tap(h.find("invite"));
  h.update();
  h.tap(h.findText(QStringLiteral("Copy invitation")));
  h.update();
  EXPECT_EQ(platform::Pasteboard::string(), friendInvitationText());
  // Choosing an entry closed the menu, so it is opened again for the second one.
  h.tap(h.find("invite"));
  h.update();
  h.tap(h.findText(QStringLiteral("E-mail invitation")));
  h.update();
  // Put back before the first ASSERT, which may leave the test early: the handler refers to the
  // local `opened`.
  platform::setOpenUrlHandler(previous);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
  const QString encoded = opened[0].toString(QUrl::FullyEncoded);
  EXPECT_FALSE(encoded.contains(u' ')) << "the text is percent-encoded";
  // Decoding the whole link must give back the same text that was copied, line breaks and
  // punctuation included.
  EXPECT_TRUE(QUrl::fromPercentEncoding(encoded.toUtf8()).contains(friendInvitationText()));
}

// Five cards cover the cases: a pending request, the user's own address, an account open to a
// request, a friend, and a stranger.
TEST_F(AddFriendPageTest, ContactSectionsRowStatesAndTheOwnCard) {
  FixedClock clock;
  const QString palId = server.addUser(QStringLiteral("pal@vantry.test"), QStringLiteral("s")).id;
  const QString askedId = server.addUser(QStringLiteral("asked@vantry.test"), QStringLiteral("s")).id;
  // Stored with capitals while the card below has small letters, so the match has to ignore case.
  server.addUser(QStringLiteral("Open@Vantry.test"), QStringLiteral("s"));
  const QString myId = signIn().id;
  befriend(palId, myId);  // the friendship row points the other way
  await(sharing().loadFriends());
  server.tables().insert(QStringLiteral("friend_requests"),
                         QJsonObject{{"id", newUuid()}, {"from_user", myId}, {"to_user", askedId},
                                     {"created_at", "2026-12-01T08:00:00Z"}});
  writeContacts(card("Asked Person", "asked@vantry.test") + card("Me Myself", "me@vantry.test") +
                card("Olga Open", "open@vantry.test") + card("Pal Friend", "pal@vantry.test") +
                card("Zed Stranger", "zed@elsewhere.test"));

  auto state = std::make_shared<ImportContactsState>();
  // Declared before the harness because the view's callback refers to it, and so destroyed after
  // it.
  std::vector<std::pair<ContactCandidate, std::optional<PartnerProfile>>> picks;
  ui::testing::Harness h(
      ui::NavigationStack(ImportContactsView{
          {}, [&picks](const ContactCandidate &c, const std::optional<PartnerProfile> &a) { picks.emplace_back(c, a); },
          state}),
      {700, 820});
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return state->matchesResolved() && !state->isMatching();
  }));
  ASSERT_TRUE(waitForBackgroundWork());
  h.update();
  // The user's id tells the list which matched account is the user's own, so that card can be left
  // out.
  const ImportContactsState::Sections s = state->sections(myId);
  EXPECT_EQ(names(s.matched), (std::vector<QString>{"Asked Person", "Olga Open", "Pal Friend"}))
      << "the user's own card is hidden; the address matches in any case";
  EXPECT_EQ(names(s.unmatched), (std::vector<QString>{"Zed Stranger"}));
  // The indexes follow the order checked above: 0 is Asked, 1 is Olga, 2 is Pal. Matched contacts
  // have an account, so the optional can be dereferenced.
  EXPECT_EQ(ImportContactsState::rowState(*state->accountFor(s.matched[0])), ImportContactsState::RowState::requestPending);
  EXPECT_EQ(ImportContactsState::rowState(*state->accountFor(s.matched[1])), ImportContactsState::RowState::open);
  EXPECT_EQ(ImportContactsState::rowState(*state->accountFor(s.matched[2])), ImportContactsState::RowState::alreadyFriend);
  EXPECT_TRUE(h.findText(QStringLiteral("Not on Vantry yet")).exists());
  EXPECT_TRUE(h.find("friends-invite-zed@elsewhere.test").exists());
  EXPECT_FALSE(h.find("friends-contact-me@vantry.test").exists());
  // A friend and someone already asked stay in the list, but their rows cannot be tapped.
  EXPECT_FALSE(h.find("friends-contact-pal@vantry.test").isEnabled());
  EXPECT_FALSE(h.find("friends-contact-asked@vantry.test").isEnabled());
  EXPECT_TRUE(matchesReference(h, "contacts-matched-and-not"));

  // The row's name uses the address from the card; the pick then carries the account's own
  // spelling, with capitals.
  h.tap(h.find("friends-contact-open@vantry.test"));
  h.tap(h.find("friends-contact-zed@elsewhere.test"));
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].second->username, QStringLiteral("Open@Vantry.test"));
  EXPECT_FALSE(picks[1].second.has_value()) << "an unmatched contact passes no account";
}

// The 450 addresses need three requests: 200, 200 and 50.
TEST_F(AddFriendPageTest, OneLookUpRequestPer200AddressesAndAFailedLookUpInvitesNobody) {
  signIn();
  QByteArray cards;
  // The number is padded to three digits in the name (P 000 to P 449), and each address is
  // different, so none can be merged away.
  for (int i = 0; i < 450; ++i) cards += card(QStringLiteral("P %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("p%1@mail.test").arg(i));
  writeContacts(cards);
  // Lives on the stack, so each detached call is waited for before the test goes on or ends.
  ImportContactsState state;
  platform::detach(state.loadAndMatch());
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/rpc/find_users_by_emails")), 3);
  EXPECT_TRUE(state.matchesResolved());

  // Shown again with the book read: only the friend requests are refreshed.
  server.clearLog();
  platform::detach(state.loadAndMatch());
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/rpc/find_users_by_emails")), 0);
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/friend_requests")), 1);

  server.scriptFailure("POST", QStringLiteral("/rest/v1/rpc/find_users_by_emails"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")), 5);
  // Called directly, because loadAndMatch does not repeat the look-up once the book is read. The
  // failure takes back the earlier answer, so people are not offered an invitation on the strength
  // of an unanswered look-up.
  platform::detach(state.matchAccounts());
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_FALSE(state.matchesResolved());
  EXPECT_FALSE(state.isMatching());
}

// Candidates are put straight into the importer, so neither a contact file nor the backend takes
// part.
TEST_F(AddFriendPageTest, SearchFiltersByNameOrAddressInAnyCase) {
  ImportContactsState state;
  state.importer.candidates.set({{"1", "Ann Lee", "ann@mail.test"},
                                 {"2", "Bo Berg", "bo@ANNEX.test"},
                                 {"3", "Cleo", "cleo@mail.test"}});
  state.importer.state.set({ContactsImporter::LoadState::Kind::loaded, {}});
  struct Row {
    const char *name;
    QString search;
    std::vector<QString> visible;
  };
  const std::vector<Row> rows = {
      {"empty", "", {"Ann Lee", "Bo Berg", "Cleo"}},
      {"blanks only filter nothing", "  \t", {"Ann Lee", "Bo Berg", "Cleo"}},
      {"name or address, other case, trimmed", "  aNn ", {"Ann Lee", "Bo Berg"}},
      {"address only", "cleo@", {"Cleo"}},
      {"nothing", "zz", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    state.search = row.search;
    // Without a user id there is no own card to hide.
    EXPECT_EQ(names(state.sections(std::nullopt).visible), row.visible);
  }
}

TEST_F(AddFriendPageTest, ContactsEmptyTextsAndTheHeaderBeforeALookUp) {
  auto state = std::make_shared<ImportContactsState>();
  // Loaded with no candidates means the book was read and had no usable address, which is a
  // different page from having no access.
  state->importer.state.set({ContactsImporter::LoadState::Kind::loaded, {}});
  ui::testing::Harness h(ImportContactsView{{}, {}, state}, {600, 500});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("None of your contacts have an email address, so there's nobody to look up "
                                        "here. Add a friend by typing their email instead."))
                  .exists());
  state->importer.candidates.set({{"1", "Ann Lee", "ann@mail.test"}});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Contacts")).exists()) << "no look-up has answered";
  // Until a look-up has answered, nobody is known to be missing from Vantry, so there is no invite
  // button.
  EXPECT_FALSE(h.find("friends-invite-ann@mail.test").exists());
  // The filter trims the search, but the message quotes it with its blanks.
  state->search = QStringLiteral(" zz ");
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("No contact matches “ zz ”.")).exists()) << "the search as typed";
  ASSERT_TRUE(waitForBackgroundWork());
}

// SetUp removed the contact folder and no book is written here, which is what leads the page to
// its no-access state.
TEST_F(AddFriendPageTest, ContactsNoAccess) {
  FixedClock clock;
  auto state = std::make_shared<ImportContactsState>();
  ui::testing::Harness h(ui::NavigationStack(ImportContactsView{{}, {}, state}), {700, 820});
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.find("friends-contacts-no-access").exists();
  }));
  EXPECT_TRUE(h.findText(QStringLiteral("Vantry can't see your contacts")).exists());
  EXPECT_TRUE(matchesReference(h, "contacts-no-access"));
  ASSERT_TRUE(waitForBackgroundWork());
}

}  // namespace add_friend_test
