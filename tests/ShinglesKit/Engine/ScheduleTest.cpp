// When the engine syncs, on a fixed clock: the debounce of a burst, one more
// cycle for changes made during one, syncNow, offline, the network's return,
// a rate-limited listing and the back-off of a failing record.
#include "EngineFixture.h"

#include "ShinglesKit/core/GitHubClientError.h"

using namespace engine_test;

namespace {

class Schedule : public EngineTest {
 protected:
  std::shared_ptr<SyncEngine> engine;
  void SetUp() override {
    EngineTest::SetUp();
    seed({{QStringLiteral("README.md"), "items below"}});
  }
  // Each item without media takes one write, so this equals the number of items pushed.
  int puts() const { return host.count("PUT", QStringLiteral("contents/")); }
};

TEST_F(Schedule, BurstOfChangesSyncsOnceTenSecondsAfterTheFirst) {
  engine = newEngine();
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("b%1").arg(i)), ShingleFolder::queue)));
    // Ten steps of 0.3 make 3 seconds, and the first change was made at 0. The debounce must
    // therefore end at 10, not ten seconds after the last change.
    platform::Clock::advance(0.3);
  }
  EXPECT_TRUE(engine->isDebouncing());
  // Takes the clock to 9.99 seconds; the next step of 0.01 reaches the end of the debounce.
  advance(10 - 3 - 0.01);
  EXPECT_EQ(pulls(), 0) << "a later change does not restart the debounce, and it has not ended yet";
  advance(0.01);
  ASSERT_TRUE(engine->isRunning());
  ASSERT_TRUE(settle(*engine));
  EXPECT_EQ(pulls(), 1);
  EXPECT_EQ(puts(), 10);
  EXPECT_TRUE(engine->pendingIds().empty());
  ASSERT_TRUE(engine->lastSyncedAt());
  // Compared with a tolerance because the sum of the 0.3 steps is not exact in floating point.
  EXPECT_NEAR(engine->lastSyncedAt()->timeIntervalSince(kStart), 10, 1e-6);
  EXPECT_FALSE(engine->isDebouncing());
}

TEST_F(Schedule, ChangeDuringACycleRunsExactlyOneMoreAndSyncNowWaitsForIt) {
  engine = newEngine();
  host.scriptFailure("GET", QStringLiteral("git/trees/"), fake::CodeHostReply{0, {}, {}, 300});  // a slow listing
  QCoro::Task<> syncing = engine->syncNow();
  // The change has to fall inside the cycle, so wait until the host has the listing request and is
  // holding back its reply.
  ASSERT_TRUE(host.waitForRequests("GET", QStringLiteral("git/trees/"), 1));
  EXPECT_TRUE(engine->isSyncing());
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("during")), ShingleFolder::queue)));
  EXPECT_FALSE(engine->isDebouncing()) << "folded into one more cycle, no debounce";
  run(std::move(syncing));
  // The task of syncNow ends after the additional cycle, not after the first, so nothing is left
  // running when it returns.
  EXPECT_FALSE(engine->isRunning());
  EXPECT_EQ(pulls(), 2);
  EXPECT_EQ(puts(), 1);
  EXPECT_FALSE(engine->isSyncing());
  EXPECT_TRUE(engine->pendingIds().empty());
}

TEST_F(Schedule, OfflineCycleTouchesNothing) {
  engine = newEngine();
  engine->isOnline = [] { return false; };
  bool sawSyncing = false;
  // Gathers the state at each notice. A look after syncNow has returned would miss a flag that was
  // raised and lowered in between.
  const auto token = engine->subscribe([&] { sawSyncing |= engine->isSyncing(); });
  run(engine->syncNow());
  engine->unsubscribe(token);
  EXPECT_FALSE(sawSyncing);
  EXPECT_FALSE(engine->lastSyncedAt().has_value());
  EXPECT_FALSE(engine->lastError().has_value());
  EXPECT_TRUE(host.log().empty());
}

TEST_F(Schedule, NetworkReturnSyncsAfterItSettles) {
  engine = newEngine();
  NetworkMonitor::setOnlineForTesting(false);
  EXPECT_FALSE(engine->networkMonitor().isOnline());
  NetworkMonitor::setOnlineForTesting(true);
  // The wait is five seconds from the return: nothing at 4.9, and a sync once the remaining 0.1
  // has passed.
  advance(4.9);
  EXPECT_EQ(pulls(), 0);
  advance(0.1);
  ASSERT_TRUE(settle(*engine));
  EXPECT_EQ(pulls(), 1);

  // Gone again before the settle ends: nothing.
  NetworkMonitor::setOnlineForTesting(false);
  NetworkMonitor::setOnlineForTesting(true);
  NetworkMonitor::setOnlineForTesting(false);
  // Longer than the five seconds of settling, so a timer left over from the short return would
  // have fired by now.
  advance(6);
  EXPECT_EQ(pulls(), 1);
}

TEST_F(Schedule, RateLimitedListingRetriesFiveSecondsAfterTheReset) {
  engine = newEngine();
  const Date reset = kStart.addingTimeInterval(30);
  // Nothing is left of the budget until the reset, so the cycle already fails at its listing. That
  // is the engine's own error, unlike a failed push, which is noted on the record.
  host.setRateBudget(5000, 0, reset);
  run(engine->syncNow());
  EXPECT_EQ(engine->lastError(), GitHubClientError::rateLimited(reset).description());
  EXPECT_FALSE(engine->lastSyncedAt().has_value());
  const int before = int(host.log().size());
  // The reset is at 30 seconds and the retry at 35. At 34.9 the log must not have grown by a
  // single request of any kind.
  advance(34.9);
  EXPECT_EQ(int(host.log().size()), before);
  advance(0.1);
  ASSERT_TRUE(settle(*engine));
  EXPECT_GT(int(host.log().size()), before);
  EXPECT_FALSE(engine->lastError().has_value());
  EXPECT_EQ(engine->lastSyncedAt(), kStart.addingTimeInterval(35));
}

TEST_F(Schedule, RecordInBackOffWaitsItsDelayThenPushes) {
  DirtyState failing = DirtyState::fresh(true, kStart.addingTimeInterval(-600));
  failing.attempts = 3;
  // The wait for three attempts is 120 seconds from the last one. That one was 60 seconds before
  // kStart, so the record is due at 60 and the sync, five seconds later, comes at 65.
  failing.lastAttemptAt = kStart.addingTimeInterval(-60);
  failing.lastError = QStringLiteral("earlier");
  engine = newEngine({{QStringLiteral("slow"), record(item(QStringLiteral("slow")), ShingleFolder::human, {}, failing)}});
  run(engine->syncNow());
  EXPECT_EQ(puts(), 0);
  // A record still waiting for its turn is not a failure, so the cycle counts as finished although
  // the item is unsent.
  EXPECT_EQ(engine->lastSyncedAt(), kStart) << "nothing failed in this cycle";
  advance(64.9);
  // The one listing so far is that of syncNow; the timer has not fired at 64.9.
  EXPECT_EQ(pulls(), 1);
  advance(0.1);  // 120 s after the last attempt, plus five
  ASSERT_TRUE(settle(*engine));
  EXPECT_EQ(pulls(), 2);
  EXPECT_EQ(puts(), 1);
  EXPECT_TRUE(engine->pendingIds().empty());
  EXPECT_TRUE(hostHas(ShingleFolder::human, QStringLiteral("slow")));
}

TEST_F(Schedule, ReleasedEngineEndsItsTimersQuietly) {
  engine = newEngine();
  // Starts the debounce, so a timer is pending when the engine is released.
  ASSERT_TRUE(engine->apply(SyncChange::upsert(item(QStringLiteral("x")), ShingleFolder::queue)));
  engine.reset();
  advance(20);
  // The waiting tasks must end by themselves once the engine is gone, without keeping it alive or
  // using it afterwards. The 20 seconds are twice the debounce, so a sync that survived would show
  // up as a listing.
  EXPECT_TRUE(vantry_test::runUntil([] { return platform::detachedTaskCount() == 0; }));
  EXPECT_EQ(pulls(), 0);
}

// The monitor's notices for each run of path updates: only a change is told,
// status first, and "became available" only on the way back online.
TEST(NetworkMonitorNotices, OnlyAChangeIsToldAndComingBackIsToldAfterTheStatus) {
  struct Case {
    const char *name;
    std::vector<bool> updates;
    QStringList heard;
  };
  // The state before the first update is online. In the last case the four updates hold two
  // changes, the first to offline and the third back to online, so the repeats in second and
  // fourth place add nothing.
  const Case cases[] = {
      {"online at first", {true}, {}},
      {"offline at first", {false}, {"status"}},
      {"offline then back", {false, true}, {"status", "status", "available"}},
      {"the same again", {false, false, true, true}, {"status", "status", "available"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The online state is shared by all monitors and outlasts each case, so it has to be reset
    // before a new monitor is made.
    NetworkMonitor::setOnlineForTesting(true);
    NetworkMonitor monitor;
    QStringList heard;
    int observed = 0;
    monitor.observe(NetworkMonitor::Notice::statusChanged, [&] { heard << QStringLiteral("status"); });
    monitor.observe(NetworkMonitor::Notice::becameAvailable, [&] { heard << QStringLiteral("available"); });
    const int token = monitor.subscribe([&] { ++observed; });
    monitor.start();
    monitor.start();  // a second start adds no second handler
    for (const bool online : c.updates) NetworkMonitor::setOnlineForTesting(online);
    EXPECT_EQ(heard, c.heard);
    // Subscribers are called once for each change of status and not a second time for the return
    // online, so three notices in the last case mean two calls.
    EXPECT_EQ(observed, int(std::count(heard.begin(), heard.end(), QStringLiteral("status"))));
    EXPECT_EQ(monitor.isOnline(), c.updates.back());
    monitor.unsubscribe(token);
  }
  // Leaves the shared state online for whatever test runs next.
  NetworkMonitor::setOnlineForTesting(true);
}

}  // namespace
