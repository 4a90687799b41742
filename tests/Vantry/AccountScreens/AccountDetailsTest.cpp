// The "You" page: name and phone kept on the device, and the e-mail change
// through the session store against the fake backend.
#include "AccountTabTestSupport.h"

#include "Account/Screens/AccountDetailsScreen.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include "support/ReferenceImages.h"

namespace account_details_test {
using namespace vantry;
using vantry::testing::AccountTabTest;

// The page pushed as the account tab pushes it, with the name held by its host.
struct DetailsHost : ui::Component<DetailsHost> {
  // Handed to the page as the address to open with. It is a plain value, so a later change of
  // address reaches the page by another way than this host.
  QString email;
  // The name state lives inside the view tree, where a test cannot read it, and body is const.
  // Writing through a shared pointer gets round both: a test that keeps its host can look at the
  // name afterwards.
  std::shared_ptr<QString> hostName = std::make_shared<QString>();  // what the host's state holds
  ui::View body(ui::Context &ctx) const {
    // The name starts empty whatever the defaults hold, which is why a reopened page shows no name
    // in these tests. The destination starts as shown, so the details page is pushed without a
    // tap.
    const ui::State<QString> name = ctx.state(QString());
    const ui::State<bool> shown = ctx.state(true);
    const QString opened = email;
    const std::shared_ptr<QString> sink = hostName;
    // Reads come from the state alone, while writes go to the state and to the sink. The sink
    // therefore holds just what the page sent back, and stays empty if the page never writes.
    const ui::Binding<QString> nameBinding([name] { return *name; },
                                           [name, sink](const QString &v) {
                                             name = v;
                                             *sink = v;
                                           });
    return ui::NavigationStack(
        ui::VStack({ui::Text(QStringLiteral("host"))})
            .navigationDestination(shown.binding(),
                                   [nameBinding, opened] { return ui::View(AccountDetailsScreen(nameBinding, opened)); }));
  }
};

class AccountDetailsTest : public AccountTabTest {
 protected:
  static constexpr const char *kUserPath = "/auth/v1/user";
  // Counts the requests the server has received so far. A test expecting no further request waits
  // for background work first, since a count taken too early would pass by chance.
  int emailChanges() const { return server.count("PUT", QString::fromLatin1(kUserPath)); }
  static QString field(ui::testing::Harness &h, const char *id) { return h.find(id).value(); }
  // Replaces what the e-mail field holds and presses Return.
  static void submitEmail(ui::testing::Harness &h, const QString &text) {
    // The tap has to come first because clearing and typing act on the focused field. Without the
    // clearing, the text would be added to the address already there.
    h.tap(h.find("field-account-email"));
    clearFocusedField(h);
    h.type(text);
    h.key(Qt::Key_Return);
    h.update();
  }
  // The spinner stands for a running request. Its absence is also true before a request has begun,
  // so tests that expect one wait for the server's count or for a sentence as well.
  static bool idle(ui::testing::Harness &h) { return !h.find("progress-account-email").exists(); }
};

TEST(AccountDetailsEmailCheck, OnlyThreeTestsDecide) {
  struct Row {
    const char *name;
    QString address;
    bool accepted;
  };
  // The first three refused rows each break one rule: "ab.co" has no at sign, "a@bco" has no full
  // stop, and "a.b@" has both but ends with the at sign. "a.b@co" passes because the full stop may
  // stand anywhere.
  const std::vector<Row> rows = {
      {"ordinary", "a@b.co", true},
      {"no at sign", "ab.co", false},
      {"no full stop", "a@bco", false},
      {"ends with the at sign", "a.b@", false},
      {"a full stop before the at sign is enough", "a.b@co", true},
      {"empty", "", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AccountDetailsScreen::looksLikeEmail(row.address), row.accepted);
  }
}

TEST_F(AccountDetailsTest, OpensWithTheGivenAddressAndTheStoredPhone) {
  // The phone is stored before the page is built, so what the field shows comes from the defaults.
  defaults().set(QStringLiteral("user_profile_phone"), QStringLiteral("555 0100"));
  ui::testing::Harness h(DetailsHost{{}, QStringLiteral("me@vantry.test")}, {860, 900});
  h.advance(1);
  EXPECT_EQ(field(h, "field-account-email"), QStringLiteral("me@vantry.test"));
  EXPECT_EQ(field(h, "field-account-phone"), QStringLiteral("555 0100"));
  EXPECT_EQ(field(h, "field-account-name"), QString());
  EXPECT_TRUE(h.findText(QStringLiteral("Only stored on this device for now.")).exists());
  EXPECT_FALSE(defaults().contains(QStringLiteral("user_profile_name"))) << "nothing written at first display";
}

TEST_F(AccountDetailsTest, NameAndPhoneAreStoredOnEveryKeystrokeAndSurviveReopening) {
  {
    // The host has a name of its own here so that hostName can be read after typing.
    const DetailsHost host{{}, QStringLiteral("me@vantry.test")};
    ui::testing::Harness h(host, {860, 900});
    h.advance(1);
    h.tap(h.find("field-account-name"));
    h.type(QStringLiteral("Jo"));
    EXPECT_EQ(defaults().string(QStringLiteral("user_profile_name")), QStringLiteral("Jo"));
    EXPECT_EQ(*host.hostName, QStringLiteral("Jo")) << "the name goes back through the binding";
    typeInto(h, "field-account-phone", QStringLiteral("12"));
    EXPECT_EQ(defaults().string(QStringLiteral("user_profile_phone")), QStringLiteral("12"));
    // Removing one character takes "12" to "1" in the defaults with no Return and no change of
    // focus, so deletions are stored like additions.
    h.key(Qt::Key_Backspace);
    EXPECT_EQ(defaults().string(QStringLiteral("user_profile_phone")), QStringLiteral("1"));
  }
  // This is a new host and a new harness, and the first page went with its block. The "1" can have
  // come from the defaults alone.
  ui::testing::Harness again(DetailsHost{{}, QStringLiteral("me@vantry.test")}, {860, 900});
  again.advance(1);
  EXPECT_EQ(field(again, "field-account-phone"), QStringLiteral("1"));

  // Sign-out empties both.
  signIn();
  auth().signOut();
  // The page is opened again after the sign-out, so the empty phone field shows what a next user
  // of the device would see.
  ui::testing::Harness after(DetailsHost{{}, QString()}, {860, 900});
  after.advance(1);
  EXPECT_EQ(field(after, "field-account-phone"), QString());
  EXPECT_EQ(defaults().string(QStringLiteral("user_profile_name")), QString());
}

TEST_F(AccountDetailsTest, TheAddressInForceOrAMalformedOneSendsNothing) {
  signIn(QStringLiteral("me@vantry.test"));
  ui::testing::Harness h(DetailsHost{{}, QStringLiteral("me@vantry.test")}, {860, 900});
  h.advance(1);
  const QString malformed = QStringLiteral("That doesn't look like an email address.");
  struct Row {
    const char *name;
    QString typed;
    bool error;
  };
  // The rows share one page and their order matters. Row 1 brings the error up, row 2 has to take
  // it away, rows 3 and 4 bring it up and keep it, and row 5 takes it away again. Row 2 shows that
  // capitals and outer spaces are ignored in the comparison with the current address.
  const std::vector<Row> rows = {
      {"no at sign", "me.vantry.test", true},
      {"the current address in other letters and spaces clears the error", "  ME@Vantry.TEST ", false},
      {"no full stop", "me@vantrytest", true},
      {"ends with an at sign", "me.vantry@", true},
      {"the current address again", "me@vantry.test", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    submitEmail(h, row.typed);
    ASSERT_TRUE(waitUntil(h, [&] { return idle(h); }));
    EXPECT_EQ(h.findText(malformed).exists(), row.error);
    // Unlike a change refused by the server, neither a malformed address nor the current one in
    // another spelling rewrites the field, so the user can correct what is there.
    EXPECT_EQ(field(h, "field-account-email"), row.typed) << "the field keeps what was typed";
  }
  // Zero proves something once background work has ended; before that a request could still be on
  // its way.
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(emailChanges(), 0);
}

TEST_F(AccountDetailsTest, AChangeThatWaitsForConfirmationSaysWhereToLookAndIsSentAgain) {
  signIn(QStringLiteral("me@vantry.test"));
  ui::testing::Harness h(DetailsHost{{}, QStringLiteral("me@vantry.test")}, {860, 900});
  h.advance(1);
  // The spaces around the address are there on purpose. The request and the notice must carry it
  // trimmed, while the field keeps it as typed.
  submitEmail(h, QStringLiteral(" new@vantry.test "));
  const QString notice = QStringLiteral(
      "Check new@vantry.test for the confirmation link. You'll keep signing in with me@vantry.test until you click it.");
  ASSERT_TRUE(waitUntil(h, [&] { return h.findText(notice).exists(); }));
  EXPECT_EQ(field(h, "field-account-email"), QStringLiteral(" new@vantry.test ")) << "keeps what the user typed";
  const auto put = server.requests("PUT", QString::fromLatin1(kUserPath));
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0].request.jsonObject().value("email").toString(), QStringLiteral("new@vantry.test"));
  // The session still holds the old address: the new one is pending until the link is followed.
  EXPECT_EQ(auth().currentUserEmail(), QStringLiteral("me@vantry.test"));
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, "account-details-pending"));

  // The address in force is still the old one, so leaving the field asks again.
  h.tap(h.find("field-account-email"));
  // Moving the focus to the phone field is what submits here, without Return.
  h.tap(h.find("field-account-phone"));
  // The count is a total for the test, so 2 stands for the first submission and this one.
  ASSERT_TRUE(server.waitForRequests("PUT", QString::fromLatin1(kUserPath), 2));
  // The notice was already on screen from the first attempt and would prove nothing by itself. The
  // request counted above and the missing spinner show that the second attempt was sent and is
  // over.
  ASSERT_TRUE(waitUntil(h, [&] { return idle(h) && h.findText(notice).exists(); }));
}

TEST_F(AccountDetailsTest, AChangeAppliedAtOnceShowsTheNewAddressAndLeavingSendsNothing) {
  signIn(QStringLiteral("me@vantry.test"));
  // With this off, the fake server applies a new address at once instead of holding it for
  // confirmation.
  server.secureEmailChange = false;
  ui::testing::Harness h(DetailsHost{{}, QStringLiteral("me@vantry.test")}, {860, 900});
  h.advance(1);
  submitEmail(h, QStringLiteral("Now@Vantry.test"));
  ASSERT_TRUE(waitUntil(h, [&] { return h.findText(QStringLiteral("Email updated.")).exists(); }));
  EXPECT_EQ(field(h, "field-account-email"), server.userById(auth().currentUserId().value_or(QString()))->email);
  EXPECT_EQ(auth().currentUserEmail(), field(h, "field-account-email"));
  // The field now holds the address in force, so entering and leaving it is no change and the
  // count stays at 1.
  h.tap(h.find("field-account-email"));
  h.tap(h.find("field-account-name"));
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(emailChanges(), 1);
  EXPECT_TRUE(h.findText(QStringLiteral("Email updated.")).exists()) << "the note stays until the next attempt";
}

TEST_F(AccountDetailsTest, AFailedChangeShowsTheSentenceAndPutsTheAddressInForceBack) {
  struct Row {
    const char *name;
    bool signedIn;
    std::optional<fake::HttpReply> reply;
    QString sentence;
  };
  // The rows take the sentence from three places: the server's own message, the bare status when
  // the body "down" holds no message, and the page's own words when there is no session.
  const std::vector<Row> rows = {
      {"refused by the server", true,
       fake::HttpReply::authError(422, "email_exists", "A user with this email address has already been registered"),
       "A user with this email address has already been registered"},
      {"a status without a readable body", true, fake::HttpReply::text(503, "down"),
       "Couldn't change your email (HTTP 503)."},
      {"not signed in", false, std::nullopt, "You need to be signed in to change your email."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The reset has to come before the sign-in and the scripted reply. It also ends the previous
    // row's session, without which the last row would not be signed out.
    resetApp();
    if (row.signedIn) signIn(QStringLiteral("me@vantry.test"));
    if (row.reply) server.scriptFailure("PUT", QString::fromLatin1(kUserPath), *row.reply);
    ui::testing::Harness h(DetailsHost{{}, QStringLiteral("me@vantry.test")}, {860, 900});
    h.advance(1);
    submitEmail(h, QStringLiteral("other@vantry.test"));
    ASSERT_TRUE(waitUntil(h, [&] { return h.findText(row.sentence).exists(); }));
    EXPECT_TRUE(idle(h));
    EXPECT_EQ(field(h, "field-account-email"), QStringLiteral("me@vantry.test"));
    // Typing does not clear the error; only the next attempt does.
    h.type(QStringLiteral("x"));
    h.update();
    EXPECT_TRUE(h.findText(row.sentence).exists());
    if (row.signedIn) EXPECT_EQ(auth().currentUserEmail(), QStringLiteral("me@vantry.test"));
  }
}

TEST_F(AccountDetailsTest, OneChangeRunsAtATimeWhileTheSpinnerShows) {
  signIn(QStringLiteral("me@vantry.test"));
  // The server takes the request but keeps back its answer, so the page stays busy for as long as
  // the test needs.
  server.holdPath(QString::fromLatin1(kUserPath));
  ui::testing::Harness h(DetailsHost{{}, QStringLiteral("me@vantry.test")}, {860, 900});
  h.advance(1);
  submitEmail(h, QStringLiteral("new@vantry.test"));
  // Once the request has arrived it is certainly running, so the spinner can be looked for without
  // a race.
  ASSERT_TRUE(server.waitForRequests("PUT", QString::fromLatin1(kUserPath), 1));
  h.advance(0.1);
  EXPECT_TRUE(h.find("progress-account-email").exists());
  {
    // The block limits the fixed clock to the picture; the waiting further down is outside it.
    const FixedClock clock;  // the spinner turns with the clock
    h.advance(0.05);
    EXPECT_TRUE(matchesReference(h, "account-details-busy"));
  }
  // Submitting again and leaving the field while the request runs send nothing more.
  h.key(Qt::Key_Return);
  // Return and leaving the field are the two ways to submit, and both are tried while the first
  // request is still held.
  h.tap(h.find("field-account-phone"));
  server.releaseHeld();
  ASSERT_TRUE(waitUntil(h, [&] { return idle(h); }));
  ASSERT_TRUE(waitForBackgroundWork());
  // The total rules out a second request queued until the first had finished; the check below
  // rules out two at the same time.
  EXPECT_EQ(emailChanges(), 1);
  EXPECT_EQ(server.maxConcurrent(QString::fromLatin1(kUserPath)), 1);
}

TEST_F(AccountDetailsTest, RendersThePage) {
  signIn(QStringLiteral("me@vantry.test"));
  defaults().set(QStringLiteral("user_profile_phone"), QStringLiteral("(555) 010-0199"));
  ui::testing::Harness h(DetailsHost{{}, QStringLiteral("me@vantry.test")}, {860, 900});
  h.advance(1);
  typeInto(h, "field-account-name", QStringLiteral("Anna Lindqvist"));
  // "anna@" has no full stop and ends with the at sign, so the picture includes the error line
  // without any request.
  submitEmail(h, QStringLiteral("anna@"));
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("That doesn't look like an email address.")).exists());
  h.advance(1);
  // Fields run the full width; blocks stand 22 points apart.
  const QRectF name = h.find("field-account-name").frame();
  const QRectF email = h.find("field-account-email").frame();
  const QRectF phone = h.find("field-account-phone").frame();
  EXPECT_NEAR(name.left(), phone.left(), 0.5);
  // The window is 860 wide, so a width above 700 tells a full-width field from one kept in a
  // narrow centred column.
  EXPECT_GT(name.width(), 700);
  EXPECT_LT(name.bottom(), email.top());
  EXPECT_LT(email.bottom(), phone.top());
  // The error sits between the e-mail field and the next block.
  const QRectF error = h.findText(QStringLiteral("That doesn't look like an email address.")).frame();
  // Both edges are checked, so the error may overlap neither the field it belongs to nor the phone
  // field below.
  EXPECT_GT(error.top(), email.bottom());
  EXPECT_LT(error.bottom(), phone.top());
  EXPECT_TRUE(matchesReference(h, "account-details"));
}

}  // namespace account_details_test
