// The presence heartbeat and friends' last-seen times against the fake
// backend, whose app_presence lets a user read only their own and their
// friends' rows.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Social/AppPresenceService.h"

#include "platform/core/Calendar.h"

namespace vantry::testing {
namespace {

// Drives the shared presence service through touch, restoreCachedLastSeen and refreshLastSeen,
// then checks its in-memory fields against the requests the fake server logged. Time comes from a
// fixed clock that the heartbeat test advances by hand, so the throttle can be checked to the
// second without waiting. Rows seeded in the table reach lastSeen through a GET, while dates saved
// in RemoteDataCache reach it through a restore. The service is a shared instance, so the fixture
// resets it before and after each test.
const QString kTouch = QStringLiteral("/rest/v1/rpc/touch_app_presence");
const QString kPresence = QStringLiteral("/rest/v1/app_presence");

class AppPresenceTest : public BackendTest {
 protected:
  // A lastTouch left by an earlier test could throttle the first heartbeat here, hence the reset
  // before the clock is pinned.
  void SetUp() override {
    BackendTest::SetUp();
    AppPresenceService::resetSharedForTesting();
    platform::Clock::setFixed(*platform::Calendar::date(2026, 3, 20, 15, 0));
  }
  void TearDown() override {
    AppPresenceService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  static AppPresenceService &presence() { return AppPresenceService::shared(); }
  // Stores the text as given, without parsing it, so a test can also seed a time that can't be
  // read.
  void seenAt(const QString &userId, const QString &text) {
    server.tables().insert(QStringLiteral("app_presence"), QJsonObject{{"user_id", userId}, {"last_seen_at", text}});
  }
};

TEST_F(AppPresenceTest, HeartbeatGoesOutAtMostEveryTenMinutes) {
  await(presence().touch());
  EXPECT_EQ(server.count("POST", kTouch), 0);  // nobody signed in
  EXPECT_FALSE(presence().lastTouch);

  const QString me = signIn().id;
  // Each advance is added before its touch, so the touches fall at 0, 10, 600, 1200 and 1201 s.
  // sentSoFar counts requests that reached the server, the refused one included.
  const struct {
    double advance;
    bool fails;
    int sentSoFar;
  } steps[] = {
      {0, false, 1},    // the first touch
      {10, false, 1},   // ten seconds later: throttled
      {590, false, 2},  // 600 s after the first
      {600, true, 3},   // sent, and refused
      {1, false, 4},    // a failed heartbeat lets the next go at once
  };
  for (const auto &step : steps) {
    platform::Clock::advance(step.advance);
    if (step.fails)
      server.scriptFailure("POST", kTouch, fake::HttpReply::json(500, QJsonObject{{"message", "down"}}));
    await(presence().touch());
    EXPECT_EQ(server.count("POST", kTouch), step.sentSoFar) << step.advance;
    // A refusal leaves lastTouch empty, so the touch one second later has nothing to be throttled
    // by.
    EXPECT_EQ(presence().lastTouch.has_value(), !step.fails) << step.advance;
  }
  // The body names no user, yet the row carries the signed-in id. The three accepted touches share
  // that one row.
  EXPECT_EQ(server.requests("POST", kTouch).back().request.body, QByteArray("{}"));
  const auto rows = server.tables().rows(QStringLiteral("app_presence"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].value("user_id").toString(), me);
}

TEST_F(AppPresenceTest, LastSeenComesFromTheCacheThenFromFriendsRows) {
  const QString me = signIn().id;
  const QString friendId = newUuid(), stranger = newUuid();
  befriend(me, friendId);
  seenAt(friendId, QStringLiteral("2026-03-20T14:00:00.123456+00:00"));
  seenAt(stranger, QStringLiteral("2026-03-20T14:30:00+00:00"));  // not the user's to read
  const platform::Date cachedStranger = *platform::Iso8601::parse(QStringLiteral("2026-03-01T08:00:00Z"), false);
  RemoteDataCache::shared().saveDate(cachedStranger, QStringLiteral("app_presence"), stranger);

  // No ids, or just an empty one, leave nothing to ask for, so no request goes out.
  await(presence().refreshLastSeen({}));
  await(presence().refreshLastSeen({QString()}));
  EXPECT_EQ(server.count("GET", kPresence), 0);

  // The friend has no cached time yet, so the restore yields the stranger alone.
  presence().restoreCachedLastSeen({friendId, stranger});
  EXPECT_EQ(presence().lastSeen.get(), (std::map<QString, platform::Date>{{stranger, cachedStranger}}));
  await(presence().refreshLastSeen({friendId, stranger, QString()}));
  ASSERT_EQ(server.count("GET", kPresence), 1);
  const auto query = queryOf(server.requests("GET", kPresence)[0]);
  EXPECT_EQ(query.at("select"), QStringLiteral("user_id,last_seen_at"));
  EXPECT_EQ(query.at("user_id"), QStringLiteral("in.(%1,%2)").arg(friendId, stranger));
  const platform::Date friendSeen = *platform::Iso8601::parseEither(QStringLiteral("2026-03-20T14:00:00.123Z"));
  const auto seen = presence().lastSeen.get();
  // The row says 14:00:00.123456 and the expected date 14:00:00.123; the tolerance admits that
  // 0.000456 s gap.
  EXPECT_NEAR(seen.at(friendId).timeIntervalSince(friendSeen), 0, 0.001);
  EXPECT_EQ(seen.at(stranger), cachedStranger);  // no row in the reply: the cached time stays
  // The refreshed time is cached, and a later restore never overwrites it.
  EXPECT_TRUE(RemoteDataCache::shared().readDate(QStringLiteral("app_presence"), friendId));
  // An older date is planted in the cache, so an overwrite by the restore would show up as 1
  // March.
  RemoteDataCache::shared().saveDate(cachedStranger, QStringLiteral("app_presence"), friendId);
  presence().restoreCachedLastSeen({friendId});
  EXPECT_EQ(presence().lastSeen.get().at(friendId), seen.at(friendId));
}

TEST_F(AppPresenceTest, OneUnreadableRowDiscardsTheWholeReply) {
  const QString me = signIn().id;
  const QString a = newUuid(), b = newUuid();
  befriend(me, a);
  // Friendships made from either side let both rows be read, which leaves the text "yesterday" as
  // the reason that a's good time is missing too.
  befriend(b, me);
  seenAt(a, QStringLiteral("2026-03-20T14:00:00+00:00"));
  seenAt(b, QStringLiteral("yesterday"));
  await(presence().refreshLastSeen({a, b}));
  EXPECT_EQ(server.count("GET", kPresence), 1);
  EXPECT_TRUE(presence().lastSeen.get().empty());
}

}  // namespace
}  // namespace vantry::testing
