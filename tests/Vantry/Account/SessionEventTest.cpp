// The session event as the app installs it: a sign-out, a new session and the
// pushes before a sign-out reach the groups' per-user state in the session's
// fixed order, and only once the session's own keys have changed.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Kit/SessionEvents.h"

namespace vantry::testing {
namespace {

class SessionEventTest : public BackendTest {
 protected:
  // One subscriber as it was about to run, and the session as it saw it.
  struct Heard {
    QString event;
    QString name;
    bool loggedIn = false;
    std::optional<QString> storedUserId;
  };
  std::vector<Heard> heard;

  void SetUp() override {
    BackendTest::SetUp();
    SessionEvents::shared().setTraceForTesting([this](const QString &event, const QString &name) {
      heard.push_back({event, name, AuthManager::shared().isLoggedIn.get(),
                       defaults().string(QStringLiteral("user_id"))});
    });
  }
  void TearDown() override {
    SessionEvents::shared().setTraceForTesting({});
    BackendTest::TearDown();
  }

  QStringList heardNames(const QString &event) const {
    QStringList names;
    for (const Heard &h : heard)
      if (h.event == event) names << h.name;
    return names;
  }
};

// The order of a sign-out: the habit controller with the old id, feedback,
// the waivers' and pokes' lists, the old user's completion history, entry log
// and day reports, the filter's saved lists, then the filter off.
const QStringList kSignOutOrder{"habit controller", "feedback",   "delay waivers", "pokes",      "completion history",
                                "entry log",        "day reports", "filter lists",  "filter off"};

TEST_F(SessionEventTest, SignOutResetsEachGroupInOrderAfterTheSessionsKeysAreGone) {
  signIn();
  heard.clear();
  auth().signOut();
  EXPECT_EQ(heardNames(QStringLiteral("signed out")), kSignOutOrder);
  EXPECT_TRUE(heardNames(QStringLiteral("signed in")).isEmpty());
  for (const Heard &h : heard) {
    SCOPED_TRACE(h.name.toStdString());
    EXPECT_FALSE(h.loggedIn);
    EXPECT_EQ(h.storedUserId, std::nullopt);
  }
  ASSERT_TRUE(waitForBackgroundWork());

  // Nobody signed in: the same subscribers run (each store decides what an absent id leaves).
  heard.clear();
  auth().signOut();
  EXPECT_EQ(heardNames(QStringLiteral("signed out")), kSignOutOrder);
  ASSERT_TRUE(waitForBackgroundWork());
}

TEST_F(SessionEventTest, ANewSessionHandsTheUserToTheHabitsThenTheFilterDevice) {
  const QStringList handOver{"habit controller", "filter device"};
  const QString me = signIn().id;
  EXPECT_EQ(heardNames(QStringLiteral("signed in")), handOver);
  for (const Heard &h : heard) {
    SCOPED_TRACE(h.name.toStdString());
    EXPECT_TRUE(h.loggedIn);
    EXPECT_EQ(h.storedUserId, me);
  }

  // Another user's session replacing this one: the same hand-over, no sign-out.
  heard.clear();
  const QString other = signIn(QStringLiteral("other@vantry.test")).id;
  EXPECT_EQ(heardNames(QStringLiteral("signed in")), handOver);
  EXPECT_TRUE(heardNames(QStringLiteral("signed out")).isEmpty());
  for (const Heard &h : heard) EXPECT_EQ(h.storedUserId, other) << h.name.toStdString();
}

TEST_F(SessionEventTest, ASignOutFromTheScreensPushesInOrderWhileSignedInThenSignsOut) {
  const QString me = signIn().id;
  heard.clear();
  await(auth().signOutAfterPushing());
  QStringList all;
  for (const Heard &h : heard) all << h.name;
  EXPECT_EQ(all, QStringList({"habit entries", "habits", "completion days"}) + kSignOutOrder);
  for (const Heard &h : heard)
    if (h.event == QStringLiteral("before sign-out")) {
      SCOPED_TRACE(h.name.toStdString());
      EXPECT_TRUE(h.loggedIn);
      EXPECT_EQ(h.storedUserId, me);
    }
  ASSERT_TRUE(waitForBackgroundWork());
}

}  // namespace
}  // namespace vantry::testing
