// The page that asks one friend to let a waiting change through.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/Screens/EditDelay/AskAFriendPage.h"
#include "Habits/DelayWaiverService.h"

#include "platform/ui/Environment.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <memory>

namespace vantry::testing {
namespace {

// Used both for the fixed clock and for the landing times, so a landing offset is exactly the wait
// that the page sees.
const platform::Date kNow = platform::Date::fromUnixSeconds(1709632800);  // 2024-03-05 10:00 UTC

// The page as pushed: its dismiss counts.
struct PushedAskPage : ui::Component<PushedAskPage> {
  // The fixture fills these members by position, so their order matters.
  AskAFriendPage page;
  std::shared_ptr<int> dismissed;
  ui::View body() const {
    const std::shared_ptr<int> counter = dismissed;
    // Replaces the dismiss action with a counter. Nothing is really popped, so the page stays in
    // the harness and can still be inspected after it has asked to close.
    return ui::View(page).environment<ui::DismissKey>(ui::DismissAction([counter] { ++*counter; }));
  }
};

class AskAFriend : public BackendTest {
 protected:
  std::shared_ptr<int> dismissed = std::make_shared<int>(0);
  const DelayWaiverTarget target = DelayWaiverTarget::habitEdit(QStringLiteral("0b8e7c1a-2f3d-4e5f-8a9b-1c2d3e4f5a6b"),
                                                                HabitPendingEdit::Field::goal);
  // The clock is fixed before the service is reset, so the new service starts out with the fixed
  // time already in force.
  void SetUp() override {
    BackendTest::SetUp();
    platform::Clock::setFixed(kNow);
    DelayWaiverService::resetSharedForTesting();
  }
  void TearDown() override {
    EXPECT_TRUE(waitForBackgroundWork());
    DelayWaiverService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  // `landsIn` is in seconds from kNow, and a negative value gives a change that should have landed
  // already.
  PushedAskPage page(std::optional<QString> detail, double landsIn) const {
    return PushedAskPage{{}, AskAFriendPage{{}, target, QStringLiteral("Lower the goal"), detail,
                                            kNow.addingTimeInterval(landsIn)},
                         dismissed};
  }
  // The send task waits 0.7 s on the UI clock after a successful ask, so
  // background work never ends by itself: wait until the row shows it sent.
  bool askSent(ui::testing::Harness &h, const QString &row) {
    // Advancing by 0 lets the page take in finished work without using up any of the 0.7 s, so
    // callers can still measure the closing time afterwards. Both conditions are needed: the
    // service must know of the ask and the row must have stopped taking taps. The result is false
    // if that does not happen in time, hence the ASSERT in the callers.
    return server.waitUntil(
        [&] {
          h.advance(0);
          return !DelayWaiverService::shared().mine.get().empty() && !h.find(row).isEnabled();
        },
        10000);
  }
  // A reference to the fake server's own rows, so it shows what was really stored and not what the
  // page believes it sent.
  std::vector<QJsonObject> &asks() { return server.tables().rows(QStringLiteral("delay_waivers")); }
};

TEST_F(AskAFriend, WithoutFriendsOnlyTheExplanation) {
  signIn();
  // Signed in but with no friendship rows, and with a landing time one minute in the past. The
  // page has neither a friend to list nor a wait to state.
  ui::testing::Harness h(page(QString(), -60), QSizeF(430, 700));
  // The friends load in the background. Both steps are needed: the first waits for the reply, the
  // second lets the page draw it.
  ASSERT_TRUE(waitForBackgroundWork());
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral(
      "You haven't added any friends yet. A friend is the only thing that can let a change through early \u2014 add "
      "one on the Friends tab.")));
  EXPECT_TRUE(h.findAll([](const ui::testing::Element &e) {
                 return e.text().startsWith(QLatin1String("Lands on its own"));
               }).empty()) << "a landing time already past";
  EXPECT_TRUE(matchesReference(h, "ask-friend-no-friends"));
}

TEST_F(AskAFriend, AskingAFriendMarksTheRowAndClosesThePage) {
  const fake::FakeUser &me = signIn(QStringLiteral("ann@vantry.test"));
  // The id is copied before more users are added, so the test does not depend on the reference
  // staying valid while the server's user list grows.
  const QString ann = me.id;
  const QString ben = server.addUser(QStringLiteral("ben@vantry.test"), QStringLiteral("secret-1")).id;
  const QString cleo = server.addUser(QStringLiteral("cleo@vantry.test"), QStringLiteral("secret-1")).id;
  // Ann is on the user side of one friendship and the friend side of the other.
  server.tables().insert(QStringLiteral("friends"), QJsonObject{{"id", "f1"}, {"user_id", ann}, {"friend_id", ben},
                                                                {"user_username", "ann@vantry.test"},
                                                                {"friend_username", "ben@vantry.test"}});
  server.tables().insert(QStringLiteral("friends"), QJsonObject{{"id", "f2"}, {"user_id", cleo}, {"friend_id", ann},
                                                                {"user_username", "cleo@vantry.test"},
                                                                {"friend_username", "ann@vantry.test"}});
  // 5400 s is an hour and a half, which the page states as "1 hour".
  ui::testing::Harness h(page(QStringLiteral("30 min → 20 min"), 5400), QSizeF(430, 700));
  ASSERT_TRUE(waitForBackgroundWork());
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Lands on its own in 1 hour.")));
  EXPECT_TRUE(h.findText(QStringLiteral("30 min → 20 min")));

  // A failed ask says why and lets the user pick again.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/delay_waivers"),
                       fake::HttpReply::json(500, QJsonObject{{"message", "down"}}), 1);
  // The failure is scripted for one request, so this tap uses it up and the next tap on the same
  // row goes through.
  h.tap(h.find(QStringLiteral("ask-friend-Cleo")));
  ASSERT_TRUE(waitForBackgroundWork());
  h.advance(0.1);
  // Only the fixed start of the message is matched, since the rest depends on the error. The size
  // check below also makes sure it is shown once.
  const auto error = h.findAll([](const ui::testing::Element &e) {
    return e.text().startsWith(QLatin1String("Couldn't ask: "));
  });
  ASSERT_EQ(error.size(), 1u);
  EXPECT_TRUE(h.find(QStringLiteral("ask-friend-Cleo")).isEnabled());
  EXPECT_TRUE(asks().empty());

  // After this tap the test may not wait for background work to finish, because the send task is
  // then sleeping on the UI clock that only the harness moves. askSent polls for the visible
  // result instead.
  h.tap(h.find(QStringLiteral("ask-friend-Cleo")));
  ASSERT_TRUE(askSent(h, QStringLiteral("ask-friend-Cleo")));
  h.advance(0.1);
  EXPECT_TRUE(h.findAll([](const ui::testing::Element &e) {
                 return e.text().startsWith(QLatin1String("Couldn't ask: "));
               }).empty());
  // One row and not two: the failed attempt left nothing on the server.
  ASSERT_EQ(asks().size(), 1u);
  EXPECT_EQ(asks().front().value("to_user_id").toString(), cleo);
  EXPECT_EQ(asks().front().value("detail").toString(), "30 min → 20 min");
  EXPECT_EQ(asks().front().value("target").toString(), target.key());
  // One ask closes the choice for the other friend as well, although Ben was not asked.
  EXPECT_FALSE(h.find(QStringLiteral("ask-friend-Ben")).isEnabled());
  EXPECT_TRUE(matchesReference(h, "ask-friend-sent"));
  // With the 0.1 s above this makes 0.6 s, just short of the 0.7 s. The next 0.25 s brings it to
  // 0.85 s, so the two checks pin the closing time between those points.
  h.advance(0.5);
  EXPECT_EQ(*dismissed, 0);
  h.advance(0.25);
  EXPECT_EQ(*dismissed, 1) << "the page closes itself 0.7 s after the ask";
}

TEST_F(AskAFriend, AnEmptyDetailIsNeitherShownNorSent) {
  const QString ann = signIn(QStringLiteral("ann@vantry.test")).id;
  const QString ben = server.addUser(QStringLiteral("ben@vantry.test"), QStringLiteral("secret-1")).id;
  server.tables().insert(QStringLiteral("friends"), QJsonObject{{"id", "f1"}, {"user_id", ann}, {"friend_id", ben},
                                                                {"friend_username", "ben@vantry.test"}});
  // The detail is an empty string and not nullopt, which is the case under test. Three days and
  // one minute reads "3 days", so the odd minute is dropped.
  ui::testing::Harness h(page(QString(), 3 * 86400 + 60), QSizeF(430, 700));
  ASSERT_TRUE(waitForBackgroundWork());
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Lands on its own in 3 days.")));
  h.tap(h.find(QStringLiteral("ask-friend-Ben")));
  ASSERT_TRUE(askSent(h, QStringLiteral("ask-friend-Ben")));
  h.advance(0.75);  // the page closes itself
  EXPECT_EQ(*dismissed, 1);
  ASSERT_EQ(asks().size(), 1u);
  EXPECT_EQ(asks().front().value("to_user_id").toString(), ben);
  // The key itself must be missing. Reading the value would not do, since an absent key and an
  // empty string both come out as an empty QString.
  EXPECT_FALSE(asks().front().contains("detail"));
}

}  // namespace
}  // namespace vantry::testing
