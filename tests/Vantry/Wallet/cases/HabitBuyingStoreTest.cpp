// Which habits the user is buying: local marks per user united with the
// active stakes the backend lets the user read; only a missing table stops
// the store from asking again.
#include "WalletTestSupport.h"

namespace vantry::testing {
namespace {

using fake::HttpReply;

// Marks and stakes reach the store by separate routes and meet in the published habitIds.
// setMarked toggles a local mark and writes the marks to the cache file of the current user, or
// "anon" when signed out; refreshStakes reads the backend. A change on either side publishes the
// union again. The store is shared, so tests reload the marks after signing in and reset it where
// earlier state would interfere.
const QString kStakes = QStringLiteral("/rest/v1/habit_stakes");

class HabitBuyingStoreTest : public WalletTest {
 protected:
  // Looked up on each call, so no test keeps a reference across resetSharedForTesting.
  static HabitBuyingStore &store() { return HabitBuyingStore::shared(); }
  // Writes straight into the fake's table, so no request is logged, and keeps the id's case as
  // given.
  void stake(const QString &userId, const QString &habitId, const char *status = "active") {
    server.tables().insert(QStringLiteral("habit_stakes"), QJsonObject{{"id", newUuid()},
                                                                     {"user_id", userId},
                                                                     {"habit_id", habitId},
                                                                     {"status", status}});
  }
  using Ids = std::set<QString>;
};

TEST_F(HabitBuyingStoreTest, MarksFoldCaseAndBelongToTheirUser) {
  store().setMarked("HABIT-A");
  EXPECT_EQ(store().habitIds.get(), Ids{"habit-a"});
  EXPECT_TRUE(RemoteDataCache::shared().filePath("habits_being_bought", "anon").has_value());
  EXPECT_EQ(RemoteDataCache::shared().readValue("habits_being_bought", "anon"), QJsonValue(QJsonArray{"habit-a"}));
  store().setMarked("Habit-A");  // the same id in another case: unmarked
  EXPECT_TRUE(store().habitIds.get().empty());
  store().setMarked("b");
  store().setMarked("a");
  // Marked as b then a, but stored in sorted order.
  EXPECT_EQ(RemoteDataCache::shared().readValue("habits_being_bought", "anon"), QJsonValue(QJsonArray{"a", "b"}));

  me = signIn().id;
  store().reloadMarks();  // the signed-in user's own file: empty
  EXPECT_TRUE(store().habitIds.get().empty());
  store().setMarked("c");
  EXPECT_EQ(RemoteDataCache::shared().readValue("habits_being_bought", me), QJsonValue(QJsonArray{"c"}));
  // Marks made after signing in must leave the signed-out file as it was.
  EXPECT_EQ(RemoteDataCache::shared().readValue("habits_being_bought", "anon"), QJsonValue(QJsonArray{"a", "b"}));
}

TEST_F(HabitBuyingStoreTest, StakesAreTheUsersActiveOnesLowerCased) {
  me = signIn().id;
  stake(me, "HABIT-A");
  stake(me, "habit-b", "settled");
  stake(newUuid(), "habit-c");  // another user's: not readable
  store().setMarked("habit-a");
  store().setMarked("habit-d");
  await(store().refreshStakes());
  const auto sent = server.requests("GET", kStakes);
  ASSERT_EQ(sent.size(), 1u);
  // The query has no user filter: leaving out other users' rows is the backend's part, while the
  // status filter drops the settled stake.
  EXPECT_EQ(queryOf(sent[0]), (std::map<QString, QString>{{"select", "habit_id"}, {"status", "eq.active"}, {"limit", "500"}}));
  EXPECT_EQ(store().habitIds.get(), (Ids{"habit-a", "habit-d"}));
  // This removes the local mark, but the active stake still holds habit-a in the set. Once the
  // stakes are cleared below, only the marked habit-d remains.
  store().setMarked("habit-a");  // staked as well: still bought
  EXPECT_EQ(store().habitIds.get(), (Ids{"habit-a", "habit-d"}));

  server.tables().rows(QStringLiteral("habit_stakes")).clear();
  await(store().refreshStakes());  // an empty reply clears the stakes
  EXPECT_EQ(store().habitIds.get(), Ids{"habit-d"});
}

TEST_F(HabitBuyingStoreTest, OnlyAMissingTableStopsTheAsking) {
  me = signIn().id;
  stake(me, "habit-a");
  // Both 404 codes stop the asking, PGRST202 as well as PGRST205. A server error, a dropped
  // connection or an unreadable body may pass, so the next refresh must ask again.
  const struct {
    const char *name;
    HttpReply reply;
    int times;
    bool stops;
  } failures[] = {
      {"server error", HttpReply::json(500, QJsonObject{{"message", "down"}}), 1, false},
      {"dropped", HttpReply::dropped(), fake::FakeBackend::kDropTimes, false},
      {"unreadable", HttpReply::text(200, "not json"), 1, false},
      {"missing procedure", HttpReply::postgrestError(404, "PGRST202", "no function"), 1, true},
      {"missing table", HttpReply::postgrestError(404, "PGRST205", "no table"), 1, true},
  };
  for (const auto &f : failures) {
    SCOPED_TRACE(f.name);
    // Each case needs a fresh store, since one that has stopped asking would stay silent in the
    // next round. The good read that follows gives the failure something to preserve.
    HabitBuyingStore::resetSharedForTesting();
    await(store().refreshStakes());
    EXPECT_EQ(store().habitIds.get(), Ids{"habit-a"});
    server.scriptFailure("GET", kStakes, f.reply, f.times);
    await(store().refreshStakes());
    server.clearScriptedFailures();
    EXPECT_EQ(store().habitIds.get(), Ids{"habit-a"});  // the last good read stays
    server.clearLog();
    await(store().refreshStakes());
    EXPECT_EQ(server.count("GET", kStakes), f.stops ? 0 : 1);
    store().setMarked("habit-x");  // marks still publish
    EXPECT_EQ(store().habitIds.get(), (Ids{"habit-a", "habit-x"}));
    // Toggled off again, because the mark is kept in the cache file and the next round expects
    // habit-a alone.
    store().setMarked("habit-x");
  }
}

}  // namespace
}  // namespace vantry::testing
