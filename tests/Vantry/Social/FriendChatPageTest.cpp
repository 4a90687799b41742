// The friend chat page against the fake backend with a fixed clock: the load
// (three fetches together, day-off asks after the contracts, last started
// wins), the open thread across two pages, reloads on new pokes, every card on
// both sides, the answer buttons, and the composer.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/DelayWaiverService.h"
#include "Social/Screens/FriendChatDestination.h"
#include "Social/Screens/FeedbackChatPage.h"
#include "Social/Screens/FriendChatPage.h"
#include "Social/FeedbackService.h"
#include "Social/FriendContractService.h"
#include "Social/Screens/FriendPhotoStore.h"
#include "Social/Screens/HabitPeriodIconsRow.h"
#include "Social/PokeService.h"

#include "platform/core/Async.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/HostRender.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <map>

namespace vantry::testing {
namespace {

using vantry_testing::matchesReference;

const platform::Date kChatNow = platform::Date::fromUnixSeconds(1709632800);  // 2024-03-05 10:00 UTC

// Turns an offset in minutes into the text stored in the tables; negative is the past and
// fractions are allowed. iso(-30) is 09:30 on the fixed day.
QString iso(double minutesFromNow) { return platform::Iso8601::format(kChatNow.addingTimeInterval(minutesFromNow * 60)); }

// Signs in one person with one friend, Ada. The seed helpers write rows straight into the fake
// backend's tables, so a page sees them at its next load and they leave no trace in the request
// log.
class FriendChatTest : public BackendTest {
 protected:
  QString me, ada, friendship;

  void SetUp() override {
    BackendTest::SetUp();
    platform::Clock::setFixed(kChatNow);
    // Clears what an earlier test may have left in the shared services before this one signs in.
    resetChat();
    me = signIn().id;
    ada = server.addUser(QStringLiteral("ada.lovelace@mail.test"), QStringLiteral("secret-2")).id;
    friendship = newUuid();
    // Stores mail addresses but no nicknames, so Ada's name on the page comes from her address.
    server.tables().insert(QStringLiteral("friends"),
                           QJsonObject{{"id", friendship}, {"user_id", me}, {"friend_id", ada},
                                       {"user_username", "me@vantry.test"}, {"friend_username", "ada.lovelace@mail.test"}});
    await(sharing().loadFriends());
    // Signing in and loading friends have made requests of their own. Dropping them lets the tests
    // count from zero.
    server.clearLog();
  }
  void TearDown() override {
    // The page is destroyed before the wait and the reset, so it cannot start new work or watch a
    // service that is being replaced.
    harness.reset();
    EXPECT_TRUE(waitForBackgroundWork());
    resetChat();
    BackendTest::TearDown();
  }
  // Covers the four shared services that the chat tests fill with pokes, asks, contracts and
  // photos. The feedback service is not among them; the test that uses it resets it itself.
  static void resetChat() {
    PokeService::resetSharedForTesting();
    DelayWaiverService::resetSharedForTesting();
    FriendContractService::resetSharedForTesting();
    FriendPhotoStore::resetSharedForTesting();
  }

  // The two user ids decide on which side the bubble appears. The returned id lets a test find the
  // row again.
  QString seedPoke(const QString &from, const QString &to, double minutes, const QString &message) {
    const QString id = newUuid();
    server.tables().insert(QStringLiteral("pokes"), QJsonObject{{"id", id}, {"from_user_id", from}, {"to_user_id", to},
                                                                {"message", message}, {"created_at", iso(minutes)}});
    return id;
  }
  // The landing time counts from when the ask was made, not from now: made 180 minutes ago and
  // landing after 1,560, it lands 1,380 minutes from now, which is 23 hours.
  QString seedWaiver(const QString &from, const QString &to, double minutes, const QString &subject,
                     std::optional<bool> decision = std::nullopt, double landsIn = 0) {
    const QString id = newUuid();
    QJsonObject row{{"id", id}, {"from_user_id", from}, {"to_user_id", to}, {"target", "filter.delay"},
                    {"subject", subject}, {"detail", "Edit delay 1 hour – 5 min"}, {"created_at", iso(minutes)},
                    {"approved", decision.value_or(false)}};
    // Zero leaves the landing time out of the row altogether, so such an ask has no line about
    // landing on its own.
    if (landsIn > 0) row.insert("lands_at", iso(minutes + landsIn));
    // An answer is dated a minute after its ask, so it sorts after it. Without this time the row
    // counts as open, whatever "approved" says.
    if (decision) row.insert("decided_at", iso(minutes + 1));
    server.tables().insert(QStringLiteral("delay_waivers"), row);
    return id;
  }
  // Writes a contract for 4 to 10 March, seven days counting both ends, with one line for the
  // signed-in person's habit "Run" at the given daily rate in cents.
  QString seedContract(const QString &proposer, const QString &signer, double minutes, bool held, qint64 cents) {
    const QString id = newUuid();
    server.tables().insert(QStringLiteral("friend_contracts"),
                           QJsonObject{{"id", id}, {"proposer_id", proposer}, {"signer_id", signer},
                                       {"period_start", "2024-03-04"}, {"period_end", "2024-03-10"},
                                       {"created_at", iso(minutes)}});
    server.tables().insert(QStringLiteral("friend_contract_lines"),
                           QJsonObject{{"id", newUuid()}, {"contract_id", id}, {"user_id", me}, {"habit_name", "Run"},
                                       {"rate_cents", cents}});
    // The proposer always gets a signature with a hold; the signer gets one only when the contract
    // is to be held by both.
    for (const QString &who : {proposer, signer})
      if (held || who == proposer)
        server.tables().insert(QStringLiteral("friend_contract_signatures"),
                               QJsonObject{{"contract_id", id}, {"user_id", who}, {"signed_at", iso(minutes)},
                                           {"held_at", iso(minutes)}});
    return id;
  }
  // The decision works as for the waivers: none leaves the ask open, and an answer follows one
  // minute later.
  QString seedException(const QString &contract, const QString &asker, double minutes, const QString &day,
                        std::optional<bool> decision = std::nullopt) {
    const QString id = newUuid();
    // The answerer is derived as the other of the two people, so an ask by Ada is for the
    // signed-in person to answer, and the reverse.
    QJsonObject row{{"id", id}, {"contract_id", contract}, {"asker_id", asker}, {"answerer_id", asker == me ? ada : me},
                    {"day", day}, {"reason", "Travelling"}, {"created_at", iso(minutes)},
                    {"approved", decision.value_or(false)}};
    if (decision) row.insert("decided_at", iso(minutes + 1));
    server.tables().insert(QStringLiteral("friend_contract_exceptions"), row);
    return id;
  }

  // 64 messages, some of two lines and one pasted, four contract cards, and
  // last a message of 4,000 characters.
  void seedLongChat() {
    // Messages are 20 minutes apart, from 30 hours ago to 9 hours ago. That crosses midnight UTC,
    // so the thread has more than one day in it.
    for (int i = 0; i < 64; ++i) {
      // Every third message, starting with the first, is from Ada; the others are one's own.
      const bool mine = i % 3 != 0;
      QString text = QStringLiteral("Hello Ada, message %1").arg(i);
      if (i % 7 == 0) text += QStringLiteral("\nand a second line");
      if (i == 20) text = QStringLiteral("pasted ").repeated(432) + u'.';
      seedPoke(mine ? me : ada, mine ? ada : me, -60 * 30 + i * 20, text);
    }
    // Proposers alternate and only the proposer has signed, so some cards wait on Ada and some on
    // the signed-in person. The rates run from $1 to $4.
    for (int i = 0; i < 4; ++i) seedContract(i % 2 ? ada : me, i % 2 ? me : ada, -30 + i, false, 100 * (i + 1));
    // Five minutes ago is later than the cards, which are 30 to 27 minutes old, so this tall
    // bubble is the last entry.
    seedPoke(me, ada, -5, QStringLiteral("x").repeated(3990) + QStringLiteral(" the end"));
  }

  // Replaces the page shown before, which also makes this the way to open the chat afresh in the
  // middle of a test.
  void show(FriendChatPage page, QSizeF size = {420, 760}) {
    harness = std::make_unique<ui::testing::Harness>(ui::NavigationStack(ui::View(std::move(page))), size);
    settle();
  }
  // Two rounds, because showing the first results can itself start more work, such as a reload.
  // The second round waits for that and shows it.
  void settle() {
    EXPECT_TRUE(waitForBackgroundWork());
    harness->advance(0.3);
    EXPECT_TRUE(waitForBackgroundWork());
    harness->advance(0.3);
  }
  // Cards of one kind share an identifier, so the number of matches is the number of such cards or
  // buttons in view.
  int count(const QString &id) {
    return int(harness->findAll([&](const ui::testing::Element &e) { return e.identifier() == id; }).size());
  }
  // For texts that end in a name or a reason the test does not spell out.
  bool showsTextStarting(const QString &start) {
    return !harness->findAll([&](const ui::testing::Element &e) { return e.text().startsWith(start); }).empty();
  }

  std::unique_ptr<ui::testing::Harness> harness;
};

// Holds back one of the fetches to make the order of the others visible, then releases it and
// checks what the load leaves behind.
TEST_F(FriendChatTest, LoadFetchesTogetherThenDayOffAsksAndMarksSeen) {
  const QString contract = seedContract(me, ada, -50, true, 500);
  seedException(contract, me, -40, QStringLiteral("2024-03-06"));
  const QString unseen = seedPoke(ada, me, -30, QStringLiteral("Up?"));
  seedWaiver(ada, me, -20, QStringLiteral("Shorten the edit delay to 5 min"));

  auto model = std::make_shared<FriendChatModel>(friendship);
  // With the pokes withheld the load cannot finish, so any request seen now was sent without
  // waiting for them.
  server.holdPath(QStringLiteral("/rest/v1/pokes"));
  bool done = false;
  // The model and the flag are passed as parameters, not captured: parameters are copied into the
  // coroutine and stay valid while it is suspended.
  const auto run = [](std::shared_ptr<FriendChatModel> m, bool *flag) -> QCoro::Task<> {
    co_await m->load();
    *flag = true;
  };
  // Started without waiting for it; awaiting the load here would block until the held request is
  // released, which happens further down.
  platform::detach(run(model, &done));
  // While the pokes are held, the asks and contracts went out, and the day-off asks after the contracts.
  ASSERT_TRUE(server.waitForRequests("GET", QStringLiteral("/rest/v1/friend_contract_exceptions"), 1));
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/pokes")), 1);
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/delay_waivers")), 1);
  const auto contracts = server.requests("GET", QStringLiteral("/rest/v1/friend_contracts"));
  const auto exceptions = server.requests("GET", QStringLiteral("/rest/v1/friend_contract_exceptions"));
  ASSERT_FALSE(contracts.empty());
  // Serial numbers follow the order in which requests arrived. The day-off asks must come after
  // the contracts.
  EXPECT_LT(contracts.front().serial, exceptions.front().serial);
  // The other replies are in, yet the load is still open: it finishes as one, not piece by piece.
  EXPECT_FALSE(done);
  server.releaseHeld();
  ASSERT_TRUE(server.waitUntil([&] { return done; }));
  // One contract, one day-off ask, one poke and one waiver. None of the asks is answered, so there
  // are no answer entries.
  EXPECT_EQ(model->entries.get().size(), 4u);
  EXPECT_TRUE(model->loaded.get());
  // The contract is signed and held by both, which makes it one a day off can be asked under.
  ASSERT_EQ(model->askable.get().size(), 1u);
  EXPECT_EQ(model->askable.get()[0].row.id, contract);
  // The friend's poke is seen on the backend now.
  for (const QJsonObject &r : server.tables().rows(QStringLiteral("pokes")))
    if (r.value("id").toString() == unseen) EXPECT_FALSE(r.value("seen_at").toString().isEmpty());
}

// Runs two loads at once, with the older one finishing last.
TEST_F(FriendChatTest, AnOverTakenLoadDropsItsResult) {
  seedPoke(ada, me, -30, QStringLiteral("first"));
  auto model = std::make_shared<FriendChatModel>(friendship);
  // The first load's pokes come back late, after a second load has finished.
  fake::HttpReply late;
  late.status = 0;  // routed normally, after the delay
  late.delayMs = 800;
  // Delays one poke request by 800 ms, the first load's. The second load's request is answered at
  // once.
  server.scriptFailure("GET", QStringLiteral("/rest/v1/pokes"), late);
  bool firstDone = false;
  const auto run = [](std::shared_ptr<FriendChatModel> m, bool *flag) -> QCoro::Task<> {
    co_await m->load();
    *flag = true;
  };
  platform::detach(run(model, &firstDone));
  // Waits until the first load has its waiver reply before a new waiver is stored. The older
  // result therefore has one entry and the newer two, and a wrong overwrite would show in the
  // count.
  ASSERT_TRUE(server.waitForAnswers("GET", QStringLiteral("/rest/v1/delay_waivers"), 1));
  seedWaiver(ada, me, -10, QStringLiteral("Allow news.test"));
  await(model->load());
  // The poke and the new waiver, both read by the second load while the first is still waiting.
  EXPECT_EQ(model->entries.get().size(), 2u);
  ASSERT_TRUE(server.waitUntil([&] { return firstDone; }));
  EXPECT_EQ(model->entries.get().size(), 2u) << "the older load, finishing last, changed nothing";
}

// First uses two bare models to check the hand-over between pages, then a real page to check that
// a new poke reloads the thread.
TEST_F(FriendChatTest, OpenThreadAcrossTwoPagesAndReloadOnNewPokes) {
  const QString grace = server.addUser(QStringLiteral("grace@mail.test"), QStringLiteral("secret-3")).id;
  const QString second = newUuid();
  // Grace is on the user side of this friendship and Ada on the friend side of the other, so both
  // directions of finding the friend are used.
  server.tables().insert(QStringLiteral("friends"), QJsonObject{{"id", second}, {"user_id", grace}, {"friend_id", me}});
  await(sharing().loadFriends());

  FriendChatModel a(friendship), b(second);
  a.appeared();
  EXPECT_EQ(PokeService::shared().openThreadUserId, ada);
  b.appeared();  // B registers before A leaves
  // Leaving clears the open thread only if it is still the page's own. Here it already names
  // Grace, and clearing it would leave her open chat unregistered.
  a.disappeared();
  EXPECT_EQ(PokeService::shared().openThreadUserId, grace);
  b.disappeared();
  EXPECT_EQ(PokeService::shared().openThreadUserId, std::nullopt);

  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  EXPECT_EQ(PokeService::shared().openThreadUserId, ada);
  EXPECT_TRUE(showsTextStarting(QStringLiteral("Nothing between you and Ada yet.")));
  // Counted beforehand because the page has already loaded once; the check below looks for an
  // increase, not for a fixed number.
  const int loads = server.count("GET", QStringLiteral("/rest/v1/pokes"));
  // A new poke from Ada: the refresh marks it seen at once and the page reloads.
  seedPoke(ada, me, 1, QStringLiteral("Are you up?"));
  // Runs the same fetch that brings in new pokes. The page is not told directly: it notices the
  // change and reloads by itself.
  await(PokeService::shared().refreshIncoming());
  settle();
  EXPECT_GT(server.count("GET", QStringLiteral("/rest/v1/pokes")), loads);
  EXPECT_EQ(count(QStringLiteral("friend-chat-theirs")), 1);
  EXPECT_TRUE(PokeService::shared().unread.get().empty());
  // The sender's thread is open, so the poke is neither kept as unread nor announced by a
  // notification.
  EXPECT_TRUE(platform::NotificationCenter::memoryStateForTesting()->shown.empty());
}

TEST_F(FriendChatTest, NotFriendsAnyMore) {
  // A fresh id matches no loaded friendship, which is how the page sees a friendship that has
  // ended.
  show(FriendChatPage{{}, newUuid(), {}, std::nullopt});
  EXPECT_TRUE(harness->findText(QStringLiteral("You're not friends any more.")).exists());
  EXPECT_FALSE(harness->find(QStringLiteral("friend-chat-field")).exists());
  EXPECT_FALSE(harness->find(QStringLiteral("friend-chat-name")).isEnabled());
  // Without a friend there is nobody to load for: the page sends no request and registers no open
  // thread, so notifications are not held back for anyone.
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/pokes")), 0);
  EXPECT_EQ(PokeService::shared().openThreadUserId, std::nullopt);
}

// Seeds each kind of ask open and answered, asked by either side, and reads the resulting wording
// from a single page.
TEST_F(FriendChatTest, EveryCardOnBothSides) {
  const QString held = seedContract(me, ada, -60 * 30, true, 500);
  const QString theirs = seedContract(ada, me, -60 * 29, false, 250);
  seedPoke(ada, me, -60 * 28, QStringLiteral("Did you run today?"));
  seedPoke(me, ada, -60 * 27.9, QStringLiteral("Not yet, going now"));
  // Asked 3 hours ago and landing 26 hours after that, which leaves 23 hours from now.
  seedWaiver(me, ada, -60 * 3, QStringLiteral("Allow news.test"), std::nullopt, 60 * 26);
  seedWaiver(ada, me, -60 * 2.5, QStringLiteral("Shorten the edit delay to 5 min"));
  seedWaiver(me, ada, -60 * 2.4, QStringLiteral("Unblock games.test"), true);
  seedWaiver(ada, me, -60 * 2.3, QStringLiteral("Change Run's goal"), false);
  seedException(held, me, -60 * 2, QStringLiteral("2024-03-07"));
  seedException(held, ada, -60 * 1.5, QStringLiteral("2024-03-08"));
  // Granted by Ada, because the answerer is always the other party: the asker here is the
  // signed-in person.
  seedException(held, me, -60, QStringLiteral("2024-03-09"), true);
  seedException(theirs, ada, -30, QStringLiteral("2024-03-06"), false);

  // Tall enough to lay out the whole thread at once, so nothing has to be scrolled into view
  // before it is looked up.
  show(FriendChatPage{{}, friendship, {}, std::nullopt}, {420, 2600});
  auto &h = *harness;
  // Open asks: waiting on my side, buttons on the friend's.
  EXPECT_EQ(count(QStringLiteral("friend-chat-waiver-allow")), 1);
  EXPECT_EQ(count(QStringLiteral("friend-chat-exception-allow")), 1);
  // One's own open waiver and one's own open day-off ask. The two that Ada made have buttons
  // instead.
  EXPECT_EQ(int(h.findAll([](const ui::testing::Element &e) { return e.text() == QStringLiteral("Waiting on Ada"); }).size()), 2);
  // The waiver that was let through was one's own, so the line must name Ada as the one who
  // answered.
  EXPECT_TRUE(h.findText(QStringLiteral("You let it through")).exists() == false);
  EXPECT_TRUE(h.findText(QStringLiteral("Ada let it through")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("You said not now")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Ada gave the day off")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("You said no to the day off")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Lands on its own in 23 hours.")).exists());
  // 4 to 10 March is seven days; at $5 a day that is $35 if each of them is missed.
  EXPECT_TRUE(h.findText(QStringLiteral("$5/day · 7 days · $35 at worst")).exists());
  EXPECT_TRUE(h.find(QStringLiteral("friend-chat-contract-") + held).exists());
  // The contracts and messages from 28 to 30 hours ago fall on 4 March; everything from the last
  // three hours falls on 5 March.
  EXPECT_TRUE(h.findText(QStringLiteral("Yesterday")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Today")).exists());
  // Both contracts: the first signed by both is gold; the other waits on me.
  EXPECT_TRUE(h.findText(QStringLiteral("Waiting on you to sign")).exists());
  EXPECT_EQ(count(QStringLiteral("friend-chat-exception")), 1) << "one askable contract";
  EXPECT_TRUE(matchesReference(h, "friend-chat-thread"));
  h.writeArtifact("friend-chat-thread", 1);
}

// A chat longer than the window keeps to its newest entry, just above the
// action row and composer, never under them: when it opens (and opens again),
// when the friend's entry arrives and when the person's own message is sent
// while it rests at the end; the line saying the server gives no answer shows
// whatever the thread's length.
TEST_F(FriendChatTest, ALongChatKeepsItsNewestEntryAboveTheBottomBar) {
  // Messages a minute apart with numbers rising in time, so number 39 is the newest and number 0
  // the oldest.
  for (int i = 0; i < 40; ++i)
    seedPoke(i % 2 ? me : ada, i % 2 ? ada : me, -200 + i, QStringLiteral("Message number %1").arg(i));
  // Where a reader finds a text or control: the accessibility tree, as laid out.
  const auto treeFrame = [this](const std::function<bool(const ui::AccessibleElement &)> &match) {
    std::optional<QRectF> found;
    // A std::function, because the lambda has to call itself. It keeps the first match in tree
    // order.
    std::function<void(const ui::AccessibilityTreeNode &)> walk = [&](const ui::AccessibilityTreeNode &n) {
      if (!found && match(n.element)) found = n.frame;
      for (const auto &c : n.children) walk(c);
    };
    // Brings the layout up to date first; otherwise the frames could be those from before the last
    // change.
    harness->update();
    walk(ui::accessibilityTree(harness->host()));
    return found;
  };
  // The Poke chip marks the top edge of the bottom bar. If it is missing the result is 0, and the
  // checks against it fail instead of passing unnoticed.
  const auto barTop = [&] {
    return treeFrame([](const ui::AccessibleElement &e) { return e.identifier == u"friend-chat-poke"; }).value_or(QRectF()).top();
  };
  // In sight means ending above the bar but less than 80 units above it: with the bar at 600, the
  // text must end after 520 and no later than 600.
  const auto expectInSightAboveBar = [&](const QString &text) {
    SCOPED_TRACE(text.toStdString());
    const std::optional<QRectF> f = treeFrame([&](const ui::AccessibleElement &e) { return e.label == text; });
    // Inside a lambda this leaves the lambda, not the test; it protects the reads of the frame
    // below.
    ASSERT_TRUE(f.has_value()) << "not on screen";
    EXPECT_LE(f->bottom(), barTop()) << "under the bottom bar";
    EXPECT_GT(f->bottom(), barTop() - 80) << "not at the bottom edge";
  };
  // The second round builds a new page on data the services already hold, a different path from
  // the first opening.
  for (const char *opening : {"opened", "opened again"}) {
    SCOPED_TRACE(opening);
    show(FriendChatPage{{}, friendship, {}, std::nullopt});
    expectInSightAboveBar(QStringLiteral("Message number 39"));
    EXPECT_FALSE(treeFrame([](const ui::AccessibleElement &e) { return e.label == u"Message number 0"; }))
        << "the oldest scrolled away";
  }

  seedPoke(ada, me, -1, QStringLiteral("Ada wrote while you read"));
  // Raising this number is what the page takes as a sign of new pokes; doing it by hand causes a
  // reload without the service's own fetch.
  PokeService::shared().incomingSeq = PokeService::shared().incomingSeq.get() + 1;
  settle();
  expectInSightAboveBar(QStringLiteral("Ada wrote while you read"));

  harness->tap(harness->find(QStringLiteral("friend-chat-field")));
  harness->type(QStringLiteral("My own answer"));
  harness->tap(harness->find(QStringLiteral("friend-chat-send")));
  settle();
  expectInSightAboveBar(QStringLiteral("My own answer"));

  // Drops each table request without an answer while other paths still work, which the page must
  // tell apart from an ordinary error reply.
  server.setOverride([](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
    if (r.request.path.startsWith(u"/rest/v1/")) return fake::HttpReply::dropped();
    return std::nullopt;
  });
  PokeService::shared().incomingSeq = PokeService::shared().incomingSeq.get() + 1;
  settle();
  const std::optional<QRectF> line =
      treeFrame([](const ui::AccessibleElement &e) { return e.identifier == u"server-unreachable"; });
  ASSERT_TRUE(line.has_value()) << "the line is not on screen";
  // The line must be visible although the thread is scrolled to its end, so it cannot be part of
  // what scrolled away at the top.
  EXPECT_LE(line->bottom(), barTop());
  expectInSightAboveBar(QStringLiteral("My own answer"));
  // Removed so that work still running at the end of the test gets answers again.
  server.setOverride({});
}

// What the short chat lacks: bubbles of two lines, one of 3,026 characters, day
// headers and contract cards, and a newest entry of 4,000 characters. It opens at
// its newest entry, every time, and the wheel moves it.
TEST_F(FriendChatTest, AChatWithLongBubblesAndCardsOpensAtItsEndAndScrolls) {
  seedLongChat();
  // A bubble in the tree a reader walks, by the start of its text.
  const auto onScreen = [this](const QString &start) -> std::optional<QRectF> {
    std::optional<QRectF> found;
    std::function<void(const ui::AccessibilityTreeNode &)> walk = [&](const ui::AccessibilityTreeNode &n) {
      // Looks at message bubbles alone, so other text that happens to begin the same way does not
      // count as a message in sight.
      const bool bubble = n.element.identifier == u"friend-chat-mine" || n.element.identifier == u"friend-chat-theirs";
      if (!found && bubble && n.element.label.startsWith(start)) found = n.frame;
      for (const auto &c : n.children) walk(c);
    };
    harness->update();
    walk(ui::accessibilityTree(harness->host()));
    return found;
  };
  const auto barTop = [&] { return harness->find(QStringLiteral("friend-chat-poke")).frame().top(); };
  for (const char *opening : {"opened", "opened again"}) {
    SCOPED_TRACE(opening);
    show(FriendChatPage{{}, friendship, {}, std::nullopt});
    const std::optional<QRectF> newest = onScreen(QStringLiteral("xxxxxxxx"));
    ASSERT_TRUE(newest.has_value()) << "the newest entry is not in sight";
    // Half a unit of slack allows for rounding in the layout.
    EXPECT_LE(newest->bottom(), barTop() + 0.5) << "under the bottom bar";
    EXPECT_GT(newest->bottom(), barTop() - 80) << "not at the bottom edge";
    EXPECT_FALSE(onScreen(QStringLiteral("Hello Ada, message 0"))) << "the oldest in sight";
    // The wheel scrolls back through the whole thread, then forth to the end.
    const QPointF over(210, 300);
    // A positive step moves towards older entries. The limit of 400 steps, 48,000 units in all,
    // makes a thread that does not move fail the check below instead of looping for ever.
    for (int i = 0; i < 400 && !onScreen(QStringLiteral("Hello Ada, message 0")); ++i) {
      harness->scroll(over, {0, 120});
      // Gives the thread a short frame to apply the scroll before the next look at the tree.
      harness->advance(0.02);
    }
    EXPECT_TRUE(onScreen(QStringLiteral("Hello Ada, message 0"))) << "the wheel never reached the oldest entry";
    // The same distance back with the sign reversed, ending as soon as the newest bubble is in the
    // tree.
    for (int i = 0; i < 400 && !onScreen(QStringLiteral("xxxxxxxx")); ++i) {
      harness->scroll(over, {0, -120});
      harness->advance(0.02);
    }
    EXPECT_TRUE(onScreen(QStringLiteral("xxxxxxxx"))) << "the wheel never came back to the newest entry";
  }
}

// A short chat with two pasted texts of some thousand characters each opens
// at its newest message and scrolls back and forth: its content was once
// measured as empty and the thread stood still, the newest never in sight.
TEST_F(FriendChatTest, AFewMessagesWithLongPastesOpenAtTheNewestAndScroll) {
  // A short message at each end and two very tall ones between them: few entries, but far more
  // height than the window has.
  seedPoke(ada, me, -30, QStringLiteral("Hello there"));
  seedPoke(me, ada, -20, QStringLiteral("pasted ").repeated(432) + u'.');
  seedPoke(me, ada, -15, QStringLiteral("x").repeated(3026));
  seedPoke(ada, me, -10, QStringLiteral("the newest"));
  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  const auto barTop = [&] { return harness->find(QStringLiteral("friend-chat-poke")).frame().top(); };
  // Looked up anew on each call, because the position changes with each scroll and an element
  // found earlier would describe the old one.
  const auto newest = [&] { return harness->findText(QStringLiteral("the newest")); };
  ASSERT_TRUE(newest().exists()) << "the newest message is not in sight";
  EXPECT_LE(newest().frame().bottom(), barTop() + 0.5);
  EXPECT_GT(newest().frame().bottom(), barTop() - 80) << "not at the bottom edge";
  const QPointF over(210, 300);
  // Stops at the first sight of the oldest message, or after 200 steps if it does not come.
  for (int i = 0; i < 200 && !harness->findText(QStringLiteral("Hello there")).exists(); ++i) {
    harness->scroll(over, {0, 120});
    harness->advance(0.02);
  }
  EXPECT_TRUE(harness->findText(QStringLiteral("Hello there")).exists())
      << "the wheel never reached the oldest";
  // Existing is not enough on the way back: the message could already be laid out while still
  // hidden under the bottom bar.
  const auto newestInSight = [&] { return newest().exists() && newest().frame().bottom() <= barTop() + 0.5; };
  for (int i = 0; i < 200 && !newestInSight(); ++i) {
    harness->scroll(over, {0, -120});
    harness->advance(0.02);
  }
  EXPECT_TRUE(newestInSight()) << "the wheel never came back to the newest";
}

// The window keeps its picture between frames: while the composer grows to
// four lines and back under a thread resting at its end or scrolled up into
// it, after Back from a contract page, and after a send from the oldest entry
// scrolls the whole thread down, each kept picture equals the same state
// painted whole.
TEST_F(FriendChatTest, TheKeptPictureFollowsTheThreadAndTheComposer) {
  // Long enough to scroll and with contract cards in it, which one of the steps below opens.
  seedLongChat();
  show(FriendChatPage{{}, friendship, {}, std::nullopt}, {860, 900});
  auto &h = *harness;
  const QColor clear(236, 236, 236);
  const double scale = 1;
  // Keeps its picture from one update to the next. If it missed a changed area, old pixels would
  // stay and differ from a full painting.
  ui::RetainedFrame frame;
  // The first picture, taken before any step, is what the later updates build on.
  frame.update(h.host(), clear, scale);
  // Paints the same state from nothing, with the same size, scale and background as the kept
  // picture. Any difference in those would show up as differing pixels.
  const auto paintedWhole = [&] {
    QImage image((h.host().size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    ui::renderCleared(h.host(), p, clear);
    return image;
  };
  // Counts differing pixels instead of stopping at the first, so a failure also says how large the
  // stale area is. Both images must have the same size.
  const auto differing = [](const QImage &a, const QImage &b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  h.tap(h.find(QStringLiteral("friend-chat-field")));
  // Selects the whole draft first, so typing replaces it and the length given is the length the
  // field ends up with.
  const auto typed = [&](qsizetype length) {
    h.key(Qt::Key_A, Qt::ControlModifier);
    h.type(QStringLiteral("y").repeated(length));
  };
  const auto wheel = [&](double by) { h.scroll({210, 300}, {0, by}); };
  // Each step starts from the state the one before left, so the order is part of the test: the
  // composer grows and shrinks once at the end of the thread and once scrolled up.
  const std::vector<std::pair<const char *, std::function<void()>>> steps{
      {"4,001 characters typed at the end", [&] { typed(4001); }},
      {"one line again", [&] { typed(3); }},
      {"scrolled up into the thread", [&] { wheel(1500); }},
      {"4,001 characters typed there", [&] { typed(4001); }},
      {"back at the end", [&] { wheel(-4000); }},
      {"one line once more", [&] { typed(3); }},
      {"and four lines", [&] { typed(4001); }},
      {"a contract card opened, a message coming meanwhile, and Back", [&] {
         const auto card = [&] {
           return h.findAll([](const ui::testing::Element &e) { return e.identifier().startsWith(u"friend-chat-contract-"); });
         };
         // The cards may be out of view after the earlier steps, so this scrolls up until one is
         // found, at most 60 times.
         for (int i = 0; i < 60 && card().empty(); ++i) {
           wheel(200);
           h.advance(0.05);
         }
         // Ends this step alone when no card was found; taking the first of an empty list would be
         // undefined.
         ASSERT_FALSE(card().empty());
         h.tap(card().front());
         settle();
         // Arrives while the contract page covers the thread, so after Back the thread has changed
         // without having been visible.
         seedPoke(ada, me, -1, QStringLiteral("Hi, one more"));
         PokeService::shared().incomingSeq = PokeService::shared().incomingSeq.get() + 1;
         settle();
         h.tap(h.findLabel(QStringLiteral("Back")));
         settle();
       }},
      {"scrolled to the oldest entry", [&] { wheel(100000); }},
      {"a long message sent from there", [&] {
         // Exactly the longest message that can be sent; with one more character Control+Return
         // would send nothing.
         typed(4000);
         h.key(Qt::Key_Return, Qt::ControlModifier);
         // Waits for the send but does not advance the interface, so the frames drawn in the loop
         // below catch the thread while it is still scrolling down.
         EXPECT_TRUE(waitForBackgroundWork());
       }},
      {"4,001 characters typed after it", [&] { typed(4001); }},
  };
  for (const auto &[name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    // A frame every tenth of a second, as a busy machine draws while things move.
    for (int i = 0; i < 5; ++i) {
      h.advance(0.1);
      // Updated on each frame, not just at the end, so an error made while things move is carried
      // into the comparison.
      frame.update(h.host(), clear, scale);
    }
    // Stops at the first difference, since each later picture would build on the wrong one.
    ASSERT_EQ(differing(frame.image(), paintedWhole()), 0);
  }
}

// Contract cards alike but for their habits read apart: each card's name
// says which habits it is for, in the thread as in the contracts list.
TEST_F(FriendChatTest, ContractCardsNameTheirHabits) {
  // Two contracts with the same people, dates and rate. The second gets another habit below, which
  // is the one thing that tells them apart.
  const QString run = seedContract(me, ada, -60, false, 100);
  const QString both = seedContract(me, ada, -50, false, 100);
  // The added habit costs nothing, so both cards still say $1 a day and the names carry the whole
  // difference.
  server.tables().insert(QStringLiteral("friend_contract_lines"),
                         QJsonObject{{"id", newUuid()}, {"contract_id", both}, {"user_id", me}, {"habit_name", "Diet"},
                                     {"rate_cents", 0}});
  // High enough for both cards to be laid out without scrolling.
  show(FriendChatPage{{}, friendship, {}, std::nullopt}, {420, 1600});
  const QString runName = harness->find(QStringLiteral("friend-chat-contract-") + run).label();
  const QString bothName = harness->find(QStringLiteral("friend-chat-contract-") + both).label();
  EXPECT_TRUE(runName.startsWith(QStringLiteral("You proposed a contract for Run, $1/day"))) << runName.toStdString();
  // Diet is named before Run although its line was stored second, so the order of the names does
  // not depend on the order of the rows.
  EXPECT_TRUE(bothName.startsWith(QStringLiteral("You proposed a contract for Diet and Run, $1/day"))) << bothName.toStdString();
}

// A backend that gives no answer: the thread already shown stays, with one line
// above it saying it may be out of date, and the line goes once answers come.
TEST_F(FriendChatTest, AnUnreachableServerKeepsTheThreadAndSaysSo) {
  seedPoke(ada, me, -20, QStringLiteral("Did you run today?"));
  seedPoke(me, ada, -10, QStringLiteral("Not yet, going now"));
  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  // Stops here if the two messages are missing; otherwise "what was shown stays" would be checked
  // against nothing.
  ASSERT_EQ(count(QStringLiteral("friend-chat-theirs")) + count(QStringLiteral("friend-chat-mine")), 2);
  EXPECT_FALSE(harness->find(QStringLiteral("server-unreachable")).exists());

  bool down = true;
  // The flag is captured by reference, so the server can be brought back later by setting it, with
  // the override still in place.
  server.setOverride([&down](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
    if (down && r.request.path.startsWith(u"/rest/v1/")) return fake::HttpReply::dropped();
    return std::nullopt;
  });
  PokeService::shared().incomingSeq = PokeService::shared().incomingSeq.get() + 1;  // a reload
  settle();
  EXPECT_TRUE(harness->find(QStringLiteral("server-unreachable")).exists());
  EXPECT_TRUE(harness->findText(QStringLiteral("Can't reach the server. What you see may be out of date.")).exists());
  EXPECT_EQ(count(QStringLiteral("friend-chat-theirs")) + count(QStringLiteral("friend-chat-mine")), 2)
      << "what was shown stays";
  // A failed read must not be taken for an empty thread, which would show this text in place of
  // the messages.
  EXPECT_FALSE(showsTextStarting(QStringLiteral("Nothing between you and")));
  EXPECT_TRUE(matchesReference(*harness, "friend-chat-unreachable"));
  harness->writeArtifact("friend-chat-unreachable", 1);

  // Opened again while the server is still silent: the thread last loaded, not an empty one.
  harness.reset();
  // The old page is gone, so the two messages can come only from what was kept outside it. All
  // table requests still get no answer.
  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  EXPECT_TRUE(harness->find(QStringLiteral("server-unreachable")).exists());
  EXPECT_EQ(count(QStringLiteral("friend-chat-theirs")) + count(QStringLiteral("friend-chat-mine")), 2);
  EXPECT_FALSE(showsTextStarting(QStringLiteral("Nothing between you and")));

  down = false;
  // Stored while the server answers again: the third message proves that the thread was read anew
  // and not just freed of its warning line.
  seedPoke(ada, me, -5, QStringLiteral("Back online?"));
  PokeService::shared().incomingSeq = PokeService::shared().incomingSeq.get() + 1;
  settle();
  EXPECT_FALSE(harness->find(QStringLiteral("server-unreachable")).exists());
  EXPECT_EQ(count(QStringLiteral("friend-chat-theirs")) + count(QStringLiteral("friend-chat-mine")), 3);
}

// A request elsewhere that gets no answer while the chat reloads says nothing
// about the chat's own reads: the fresh message they bring shows.
TEST_F(FriendChatTest, ARequestElsewhereWithoutAnAnswerLeavesTheReloadShown) {
  // One message is read normally first, so the page has a thread before the second message is
  // stored.
  seedPoke(ada, me, -20, QStringLiteral("Did you run today?"));
  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  ASSERT_EQ(count(QStringLiteral("friend-chat-theirs")), 1);

  seedPoke(ada, me, -5, QStringLiteral("Back from the run"));
  // Keeps the chat's own reload waiting, so that the failure elsewhere falls in the middle of it.
  server.holdPath(QStringLiteral("/rest/v1/pokes"));
  // The number of poke reads so far, so the wait below can tell the reload's request from the
  // earlier ones.
  const int asked = server.count("GET", QStringLiteral("/rest/v1/pokes"));
  PokeService::shared().incomingSeq = PokeService::shared().incomingSeq.get() + 1;  // a reload
  // The page needs a frame to notice the raised number and start its reload.
  harness->advance(0.1);
  ASSERT_TRUE(server.waitForRequests("GET", QStringLiteral("/rest/v1/pokes"), asked + 1));

  server.setOverride([](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
    if (r.request.path.startsWith(u"/rest/v1/profiles")) return fake::HttpReply::dropped();
    return std::nullopt;
  });
  // Fails while the chat's request is still held. If failures were tracked for all requests
  // together, this one would be blamed on the chat.
  EXPECT_FALSE(await(sharing().get(QStringLiteral("profiles"), {})).ok());
  // Removed before the held request is released, so no later request is dropped.
  server.setOverride({});
  server.releaseHeld();
  settle();
  EXPECT_EQ(count(QStringLiteral("friend-chat-theirs")), 2) << "the reload's fresh message shows";
  EXPECT_FALSE(harness->find(QStringLiteral("server-unreachable")).exists());
}

// Never reached at all: the empty thread keeps its own words, under the line.
TEST_F(FriendChatTest, AnUnreachableServerOnTheFirstLoadShowsTheLineOverTheEmptyThread) {
  // The message exists on the server but cannot be read, so the page has nothing to show and must
  // not suggest that it looked.
  seedPoke(ada, me, -20, QStringLiteral("Did you run today?"));
  server.setOverride([](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
    if (r.request.path.startsWith(u"/rest/v1/")) return fake::HttpReply::dropped();
    return std::nullopt;
  });
  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  EXPECT_TRUE(harness->find(QStringLiteral("server-unreachable")).exists());
  // With nothing kept from before, the page shows its usual empty text, and the line above it says
  // why that may be wrong.
  EXPECT_TRUE(showsTextStarting(QStringLiteral("Nothing between you and Ada yet.")));
  server.setOverride({});
}

// Follows one answer from tap to result, then a refused one, then the same thread with nobody
// signed in.
TEST_F(FriendChatTest, AnswersAreSentOnceAndFailuresShown) {
  seedWaiver(ada, me, -30, QStringLiteral("Shorten the edit delay to 5 min"));
  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  auto &h = *harness;
  // Holding the answer leaves time to look at the buttons and tap again while the first one is on
  // its way.
  server.holdPath(QStringLiteral("/rest/v1/delay_waivers"));
  h.tap(h.find(QStringLiteral("friend-chat-waiver-allow")));
  // The request must really be out before the buttons are checked, or they could still be enabled
  // simply because nothing had begun.
  ASSERT_TRUE(server.waitForRequests("PATCH", QStringLiteral("/rest/v1/delay_waivers"), 1));
  h.advance(0.1);
  EXPECT_FALSE(h.find(QStringLiteral("friend-chat-waiver-allow")).isEnabled());
  EXPECT_FALSE(h.find(QStringLiteral("friend-chat-waiver-deny")).isEnabled());
  // Tries the opposite answer while the first is pending; sent, it could contradict the first.
  h.tap(h.find(QStringLiteral("friend-chat-waiver-deny")));
  server.releaseHeld();
  settle();
  EXPECT_EQ(server.count("PATCH", QStringLiteral("/rest/v1/delay_waivers")), 1) << "a second tap sends nothing";
  EXPECT_TRUE(h.findText(QStringLiteral("You let it through")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("friend-chat-waiver-allow")).exists());

  // A failed answer says so, and the ask keeps its buttons.
  seedWaiver(ada, me, -20, QStringLiteral("Allow news.test"));
  harness->advance(0);
  // A new page reads the waiver just stored; the page shown before had already loaded.
  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  // Answers the next PATCH with an error. The reads are not affected, so the ask itself still
  // shows.
  server.scriptFailure("PATCH", QStringLiteral("/rest/v1/delay_waivers"),
                       fake::HttpReply::json(500, QJsonObject{{"message", "The server is down"}}));
  harness->tap(harness->find(QStringLiteral("friend-chat-waiver-deny")));
  settle();
  EXPECT_TRUE(showsTextStarting(QStringLiteral("Couldn't answer: ")));
  EXPECT_TRUE(harness->find(QStringLiteral("friend-chat-waiver-deny")).isEnabled());

  // Signed out, nothing offers buttons.
  auto model = std::make_shared<FriendChatModel>(friendship);
  await(model->load());
  // Done after the load, so the entries are there but it is no longer known which side is one's
  // own.
  defaults().remove("user_id");
  // Shows the thread's content on its own, without the page and its composer, in a second harness
  // beside the first.
  ui::testing::Harness signedOut(ui::VStack(ui::HorizontalAlignment::leading(), 10.0, FriendChatPage::threadContent(model)),
                                 QSizeF(420, 900));
  signedOut.update();
  // Checked together with the missing button: without it, an empty thread would pass as well.
  EXPECT_TRUE(signedOut.findText(QStringLiteral("Allow news.test")).exists());
  EXPECT_FALSE(signedOut.find(QStringLiteral("friend-chat-waiver-deny")).exists());
}

// The field says the backend's bound before sending: a count near it, the
// sentence past it (and no send); a million pasted characters show at once,
// shaped about once, the field kept to its four lines.
TEST_F(FriendChatTest, TheComposerSaysTheMessageLimitBeforeSending) {
  // Opened with no missed habits and no period, as these tests do when the wording of a nudge does
  // not matter.
  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  auto &h = *harness;
  h.tap(h.find(QStringLiteral("friend-chat-field")));
  struct Row {
    const char *name;
    qsizetype length;
    // Empty when no line about the length should be shown at all.
    std::optional<QString> line;
    bool sendable;
  };
  // The steps lie on both sides of two limits: no line at 3,400, a count from at least 3,990, and
  // at 4,001 the sentence together with a disabled send button. 4,000 itself can still be sent.
  const std::vector<Row> rows{
      {"short", 3400, std::nullopt, true},
      {"near the bound", 3990, QStringLiteral("3,990 of 4,000 characters"), true},
      {"at the bound", 4000, QStringLiteral("4,000 of 4,000 characters"), true},
      {"past it", 4001, QStringLiteral("A message keeps at most 4,000 characters; this one has 4,001. Shorten it to send."), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Selects the previous row's text so that it is replaced, not added to.
    h.key(Qt::Key_A, Qt::ControlModifier);
    h.type(QStringLiteral("y").repeated(row.length));
    h.update();
    EXPECT_EQ(h.find(QStringLiteral("friend-chat-length")).exists(), row.line.has_value());
    // Checks that the text belongs to the length line, since the same words elsewhere would also
    // be found.
    if (row.line) EXPECT_TRUE(h.findText(*row.line).isInside(h.find(QStringLiteral("friend-chat-length"))));
    EXPECT_EQ(h.find(QStringLiteral("friend-chat-send")).isEnabled(), row.sendable);
  }

  h.key(Qt::Key_A, Qt::ControlModifier);
  // 200,000 times five characters and a full stop: 1,000,001 characters, the number in the message
  // below.
  const QString log = QStringLiteral("step ").repeated(200'000) + u'.';
  QGuiApplication::clipboard()->setText(log);
  // The counter runs on over the life of the process, so the cost of the paste is the difference
  // between two readings.
  const std::uint64_t before = ui::textFieldShapedCharacters();
  h.key(Qt::Key_V, Qt::ControlModifier);
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("friend-chat-field")).value(), log);
  // Allows one and a half times the text, 1,500,001 characters. Shaping it twice would need
  // 2,000,002 and fail.
  EXPECT_LE(ui::textFieldShapedCharacters() - before, std::uint64_t(log.size()) * 3 / 2);
  EXPECT_TRUE(h.findText(QStringLiteral("A message keeps at most 4,000 characters; this one has 1,000,001. Shorten it to send."))
                  .exists());
  EXPECT_FALSE(h.find(QStringLiteral("friend-chat-send")).isEnabled());
  // Allows at most 30 units for each of the four lines, however long the text is.
  EXPECT_LE(h.find(QStringLiteral("friend-chat-field")).frame().height(), 4 * 30.0) << "the field keeps to four lines";
  EXPECT_TRUE(matchesReference(h, "friend-chat-composer-over-limit"));
  // The log was cleared in SetUp, so this covers the whole test: no message was posted at any of
  // the lengths.
  EXPECT_TRUE(server.log().empty() || std::none_of(server.log().begin(), server.log().end(), [](const fake::LoggedRequest &r) {
    return r.request.method == "POST" && r.request.path == u"/rest/v1/pokes";
  }));
}

TEST_F(FriendChatTest, ComposerSendsAndShowsItsError) {
  // The two habits and the week are what the Poke chip builds its sentence from further down.
  show(FriendChatPage{{}, friendship, {QStringLiteral("Reading"), QStringLiteral("Running")}, HabitPeriod::week});
  auto &h = *harness;
  EXPECT_FALSE(h.find(QStringLiteral("friend-chat-send")).isEnabled());
  // No contract is stored in this test, so there is none to ask a day off under and the chip is
  // left out.
  EXPECT_FALSE(h.find(QStringLiteral("friend-chat-exception")).exists());
  h.tap(h.find(QStringLiteral("friend-chat-field")));
  // Blanks alone count as an empty draft.
  h.type(QStringLiteral("   "));
  EXPECT_FALSE(h.find(QStringLiteral("friend-chat-send")).isEnabled());
  // The poke chip replaces what was typed.
  h.tap(h.find(QStringLiteral("friend-chat-poke")));
  h.advance(0.1);
  // The habits are joined with "or" and the period becomes "this past week". Nothing of the typed
  // blanks remains in front.
  EXPECT_EQ(h.find(QStringLiteral("friend-chat-field")).value(),
            QStringLiteral("What’s up? Why haven’t you hit your Reading or Running goal this past week?"));
  ASSERT_TRUE(h.find(QStringLiteral("friend-chat-send")).isEnabled());

  // The backend's refusal reads as a sentence, not as its JSON.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/pokes"),
                       fake::HttpReply::postgrestError(
                           400, QStringLiteral("23514"),
                           QStringLiteral(R"(new row for relation "pokes" violates check constraint "pokes_message_bound")")));
  // Gets the scripted refusal. The page recognises the broken rule and words it for the reader,
  // while the draft stays for another try.
  h.tap(h.find(QStringLiteral("friend-chat-send")));
  settle();
  EXPECT_TRUE(h.findText(QStringLiteral("Couldn't send: A message keeps at most 4,000 characters. Shorten it and try again."))
                  .exists());
  EXPECT_FALSE(h.find(QStringLiteral("friend-chat-field")).value().isEmpty()) << "the draft stays";
  EXPECT_TRUE(matchesReference(h, "friend-chat-composer-error"));
  h.writeArtifact("friend-chat-composer-error", 1);

  // While the page is open the draft stays, also across a page pushed over it and popped.
  const QString kept = h.find(QStringLiteral("friend-chat-field")).value();
  // Pushes another page over the chat, which takes the field off the screen; the check below makes
  // sure that really happened.
  h.tap(h.find(QStringLiteral("friend-chat-ask")));
  settle();
  ASSERT_FALSE(h.find(QStringLiteral("friend-chat-field")).exists());
  h.tap(h.findLabel(QStringLiteral("Back")));
  settle();
  EXPECT_EQ(h.find(QStringLiteral("friend-chat-field")).value(), kept);

  // The refusal was used up by the first attempt, so the same draft now goes through.
  h.tap(h.find(QStringLiteral("friend-chat-send")));
  settle();
  EXPECT_FALSE(showsTextStarting(QStringLiteral("Couldn't send: ")));
  EXPECT_TRUE(h.find(QStringLiteral("friend-chat-field")).value().isEmpty());
  const auto posts = server.requests("POST", QStringLiteral("/rest/v1/pokes"));
  // Both attempts are in the log, the refused one and the accepted one, but only the second became
  // a bubble.
  ASSERT_EQ(posts.size(), 2u);
  // The nudge also carries its habits in a field of their own, joined in the same way as in the
  // text.
  EXPECT_EQ(posts.back().request.jsonObject().value("habit_name").toString(), QStringLiteral("Reading or Running"));
  EXPECT_EQ(count(QStringLiteral("friend-chat-mine")), 1);
}

// Every chat message is a poke row: the Friends row says "You already nudged …
// today" only after a nudge sent as the Poke chip put it, also for rows stored
// before, never after a typed or edited message.
TEST_F(FriendChatTest, OnlyANudgeSentTodayMakesTheFriendsRowSayNudged) {
  // Describes one stored poke and whether it should count as a nudge sent today.
  struct Row {
    const char *name;
    QString message;
    std::optional<QString> habitName;
    double minutes;
    bool nudged;
  };
  // The first two rows carry a habit name and still do not count: the wording decides. The third
  // has the right wording but the wrong day, 24 hours ago. The last shows that a past month's
  // nudge counts by when it was sent.
  const std::vector<Row> rows{
      {"a typed message about the missed habits", QStringLiteral("See you at six"), QStringLiteral("Reading"), -5, false},
      {"an edited nudge", QStringLiteral("What’s up? Why haven’t you hit your Reading goal today? Call me"),
       QStringLiteral("Reading"), -4, false},
      {"yesterday's nudge", kDefaultPokeText, std::nullopt, -24 * 60, false},
      {"today's nudge about the past month", QStringLiteral("What’s up? Why haven’t you hit your Reading or Running goal this past month?"),
       QStringLiteral("Reading or Running"), -3, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QJsonObject poke{{"id", newUuid()}, {"from_user_id", me}, {"to_user_id", ada}, {"message", row.message},
                     {"created_at", iso(row.minutes)}};
    if (row.habitName) poke.insert("habit_name", *row.habitName);
    // Leaves one poke at a time, so an earlier row cannot answer for the current one.
    server.tables().rows(QStringLiteral("pokes")).clear();
    server.tables().insert(QStringLiteral("pokes"), poke);
    // The state is worked out from the pokes held by the service, not from the table, so they must
    // be read again for each row.
    await(PokeService::shared().loadSent());
    ASSERT_EQ(PokeService::shared().sent.get().size(), 1u);
    EXPECT_EQ(periodChatState(ada).nudgedToday, row.nudged);
  }

  // Through the composer: a message, then the chip's nudge.
  server.tables().rows(QStringLiteral("pokes")).clear();
  // Empties the service's list as well. Otherwise the last row's nudge would still count as sent
  // today.
  await(PokeService::shared().loadSent());
  show(FriendChatPage{{}, friendship, {QStringLiteral("Reading")}, HabitPeriod::today});
  auto &h = *harness;
  h.tap(h.find(QStringLiteral("friend-chat-field")));
  h.type(QStringLiteral("Lunch tomorrow?"));
  h.tap(h.find(QStringLiteral("friend-chat-send")));
  settle();
  // The list grows through the send itself; nothing is reloaded by the test.
  ASSERT_EQ(PokeService::shared().sent.get().size(), 1u);
  EXPECT_FALSE(periodChatState(ada).nudgedToday) << "after a chat message";
  // The chip fills the field with the standard sentence; sent unchanged, that is what makes it a
  // nudge.
  h.tap(h.find(QStringLiteral("friend-chat-poke")));
  h.advance(0.1);
  h.tap(h.find(QStringLiteral("friend-chat-send")));
  settle();
  ASSERT_EQ(PokeService::shared().sent.get().size(), 2u);
  EXPECT_TRUE(periodChatState(ada).nudgedToday) << "after the nudge";
}

// The message field and the send button say what they are to a screen reader.
TEST_F(FriendChatTest, TheComposerFieldAndSendButtonHaveNames) {
  show(FriendChatPage{{}, friendship, {}, std::nullopt});
  // Collects the spoken name of each element that has an identifier. If one occurs twice, the
  // later name is kept.
  std::map<QString, QString> names;
  std::function<void(const ui::AccessibilityTreeNode &)> walk = [&](const ui::AccessibilityTreeNode &n) {
    if (!n.element.identifier.isEmpty()) names[n.element.identifier] = n.element.label;
    for (const auto &c : n.children) walk(c);
  };
  walk(ui::accessibilityTree(harness->host()));
  // The field names the friend, so someone who cannot see the page hears who the message goes to.
  EXPECT_EQ(names[QStringLiteral("friend-chat-field")], QStringLiteral("Message Ada"));
  EXPECT_EQ(names[QStringLiteral("friend-chat-send")], QStringLiteral("Send"));
}

// Control+Return presses send from the field, as on a desktop; Return alone
// keeps to the field, and an empty draft sends nothing.
TEST_F(FriendChatTest, ControlReturnSendsTheDraftAndReturnDoesNot) {
  show(FriendChatPage{{}, friendship, {QStringLiteral("Reading")}, HabitPeriod::week});
  auto &h = *harness;
  h.tap(h.find(QStringLiteral("friend-chat-field")));
  // The field is still empty, so the shortcut behaves like the disabled send button and posts
  // nothing.
  h.key(Qt::Key_Return, Qt::ControlModifier);
  settle();
  EXPECT_TRUE(server.requests("POST", QStringLiteral("/rest/v1/pokes")).empty());
  h.type(QStringLiteral("Coffee later?"));
  h.key(Qt::Key_Return);
  settle();
  EXPECT_TRUE(server.requests("POST", QStringLiteral("/rest/v1/pokes")).empty());
  // Compares the start alone, because Return may have added a line break after the words.
  EXPECT_TRUE(h.find(QStringLiteral("friend-chat-field")).value().startsWith(QStringLiteral("Coffee later?")));
  h.key(Qt::Key_Return, Qt::ControlModifier);
  settle();
  const auto posts = server.requests("POST", QStringLiteral("/rest/v1/pokes"));
  // The one post comes from the last key press. The two earlier ones were checked to have sent
  // nothing.
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_TRUE(h.find(QStringLiteral("friend-chat-field")).value().isEmpty());
  EXPECT_EQ(count(QStringLiteral("friend-chat-mine")), 1);
}

// The composer's keys in both chats: Return and Shift+Return start a new line
// (neither field has a submit action), Control+Return presses send.
TEST_F(FriendChatTest, ComposerKeysInTheFriendChatAndFeedback) {
  // One entry for each chat: how to build it, the identifier of its field and the path its
  // messages are posted to.
  struct Page {
    const char *name;
    // A function and not a finished view, because each case needs a page of its own.
    std::function<ui::View()> make;
    QString field, table;
  };
  const std::vector<Page> pages = {
      {"friend chat", [this] { return ui::View(FriendChatPage{{}, friendship, {}, HabitPeriod::week}); },
       QStringLiteral("friend-chat-field"), QStringLiteral("/rest/v1/pokes")},
      {"feedback", [] { return ui::View(FeedbackChatPage{}); }, QStringLiteral("field-feedback-message"),
       QStringLiteral("/rest/v1/feedback_messages")},
  };
  // An empty expected text goes with a sent message, since sending clears the field; otherwise the
  // line break stays in the draft.
  struct Case {
    const char *name;
    int modifiers;
    QString text;
    bool sent;
  } const cases[] = {
      {"Return", 0, QStringLiteral("Coffee\n"), false},
      {"Shift+Return", int(Qt::ShiftModifier), QStringLiteral("Coffee\n"), false},
      {"Control+Return", int(Qt::ControlModifier), QString(), true},
  };
  for (const Page &page : pages) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(page.name) + ", " + c.name);
      // Starts each case without a conversation or draft left over from the one before, which the
      // shared service could carry over.
      FeedbackService::shared().reset();
      // Lets the number of posts be compared with 0 or 1 for each case by itself.
      server.clearLog();
      harness = std::make_unique<ui::testing::Harness>(ui::NavigationStack(page.make()), QSizeF(420, 760));
      settle();
      auto &h = *harness;
      h.tap(h.find(page.field));
      h.type(QStringLiteral("Coffee"));
      h.key(Qt::Key_Return, c.modifiers);
      settle();
      EXPECT_EQ(h.find(page.field).text(), c.text);
      EXPECT_EQ(server.requests("POST", page.table).size(), c.sent ? 1u : 0u);
    }
  }
  // Clears the shared service for later tests, since TearDown does not reset this one.
  FeedbackService::shared().reset();
}

TEST_F(FriendChatTest, ContractCardAndChipOpenTheContractScreens) {
  const QString held = seedContract(me, ada, -60, true, 500);
  // Pairs what is tapped with an identifier on the screen it should open: the card leads to the
  // existing contract, the chip to the first step of a new one.
  const struct {
    QString tapped, opened;
  } cases[] = {
      {QStringLiteral("friend-chat-contract-") + held, QStringLiteral("contract-page")},
      {QStringLiteral("friend-chat-contract"), QStringLiteral("contract-step-habits")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tapped.toStdString());
    // A fresh chat for each case, so the second tap does not start from the screen opened by the
    // first.
    show(FriendChatPage{{}, friendship, {}, std::nullopt}, {720, 760});  // wide enough for every chip
    ASSERT_TRUE(harness->find(c.tapped).exists());
    harness->tap(harness->find(c.tapped));
    settle();
    EXPECT_TRUE(harness->find(c.opened).exists());
    // Guards against a route that leads to a placeholder and not to the real screen.
    EXPECT_FALSE(harness->findText(QStringLiteral("This page is not built yet.")).exists());
  }
}

TEST_F(FriendChatTest, AnOpenedNotificationLeadsToTheChat) {
  // The root is a plain text with the destination attached, so the chat can appear only through
  // the notification and not by a tap.
  harness = std::make_unique<ui::testing::Harness>(
      ui::NavigationStack(withPokeThreadDestination(ui::Text(QStringLiteral("Friends")))), QSizeF(420, 760));
  // Puts the root on screen before the notification is opened, so the destination is there to
  // react to it.
  harness->update();
  platform::NotificationRequest opened;
  opened.identifier = QStringLiteral("poke.x");
  // No poke is stored in this test, so the chat has to be found through the sender's id and the
  // loaded friendship.
  opened.content.userInfo = QJsonObject{{"poke_id", "x"}, {"from_user_id", ada}};
  PokeService::shared().openThreadFromNotification(opened);
  settle();
  EXPECT_TRUE(harness->find(QStringLiteral("friend-chat")).exists());
  // Reaching the chat this way registers the open thread just as opening it directly does.
  EXPECT_EQ(PokeService::shared().openThreadUserId, ada);
}

}  // namespace
}  // namespace vantry::testing
