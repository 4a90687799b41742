// The blocked-domain watcher against the real daemon fed through its packet socketpair.
#include "support/FilterDaemonTest.h"

#include "Filter/Screens/BlockedDomainAlertPanelController.h"
#include "Filter/Screens/BlockedDomainWatcher.h"

#include <csignal>

using namespace vantry;

namespace {

// Each test runs against a live filter daemon that blocks two domains, and steps the watcher by
// awaiting poll() itself. The watcher and the alert panel are shared instances, so both are reset
// before and after a test to keep hits and the cursor from carrying over.
class WatcherAgainstDaemon : public vantry_test::FilterDaemonTest {
 protected:
  void SetUp() override {
    BlockedDomainWatcher::resetSharedForTesting();
    BlockedDomainAlertPanelController::shared().resetForTesting();
    startFilter({QStringLiteral("casino.example"), QStringLiteral("dice.example")});
    // An rcode of 3 is NXDOMAIN, the answer for a blocked name. Waiting for it shows the block
    // list is in force before a test counts lookups.
    ASSERT_TRUE(vantry_test::runUntil([this] { return rcode("casino.example") == 3; }));
  }
  void TearDown() override {
    BlockedDomainWatcher::resetSharedForTesting();
    BlockedDomainAlertPanelController::shared().resetForTesting();
    // One test stores false under this key; left behind, it would keep alerts off in later tests.
    platform::UserDefaults::standard().remove(QLatin1String(BlockedDomainWatcher::kAlertsKey));
    FilterDaemonTest::TearDown();
  }
  static BlockedDomainWatcher &watcher() { return BlockedDomainWatcher::shared(); }
  std::vector<QString> recentDomains() {
    std::vector<QString> out;
    for (const auto &h : watcher().recentBlocks.get()) out.push_back(h.domain);
    return out;
  }
};

}  // namespace

TEST_F(WatcherAgainstDaemon, SurfacesNewBlockedLookupsOnceAndAlertsOnlyWhenAlertsAreOn) {
  // The first look only arms the cursor: the lookup made while enabling never alerts.
  vantry_test::awaitTask(watcher().poll());
  ASSERT_TRUE(watcher().lastSeenEventAt());
  EXPECT_TRUE(watcher().recentBlocks.get().empty());

  ASSERT_EQ(rcode("www.Casino.example"), 3);
  ASSERT_EQ(rcode("open.example"), 0);
  vantry_test::awaitTask(watcher().poll());
  ASSERT_EQ(watcher().recentBlocks.get().size(), 1u);
  EXPECT_EQ(watcher().recentBlocks.get()[0].domain, QStringLiteral("casino.example"));
  EXPECT_EQ(watcher().recentBlocks.get()[0].qname, QStringLiteral("casino.example"));
  EXPECT_EQ(BlockedDomainAlertPanelController::shared().shownHit()->domain, QStringLiteral("casino.example"));

  // Within 180 s the same site stays quiet; another one surfaces, without an alert when alerts are off.
  platform::UserDefaults::standard().set(QLatin1String(BlockedDomainWatcher::kAlertsKey), false);
  ASSERT_EQ(rcode("casino.example"), 3);
  ASSERT_EQ(rcode("a.dice.example"), 3);
  vantry_test::awaitTask(watcher().poll());
  // Newest first, and two entries rather than three: the repeated casino.example lookup adds none.
  EXPECT_EQ(recentDomains(), (std::vector<QString>{"dice.example", "casino.example"}));
  EXPECT_EQ(BlockedDomainAlertPanelController::shared().shownHit()->domain, QStringLiteral("casino.example"));
}

TEST_F(WatcherAgainstDaemon, ADaemonThatNeverAnswersDoesNotStopLaterPolls) {
  // Arms the cursor while the daemon still answers, so the last poll has a point to report from.
  vantry_test::awaitTask(watcher().poll());
  controller().setReplyTimeout(std::chrono::milliseconds(300));
  const pid_t pid = pid_t(service_->processId());
  ::kill(pid, SIGSTOP);
  // SIGSTOP freezes the process without ending it, so this poll ends through the 300 ms timeout.
  // The task is held rather than awaited so that the state in mid-poll can be checked.
  QCoro::Task<> stuck = watcher().poll();
  EXPECT_TRUE(watcher().isPolling());
  EXPECT_TRUE(watcher().poll().isReady());  // a tick during a poll returns at once
  vantry_test::awaitTask(std::move(stuck));
  EXPECT_FALSE(watcher().isPolling());
  ::kill(pid, SIGCONT);
  controller().setReplyTimeout(std::chrono::milliseconds(30000));

  ASSERT_EQ(rcode("dice.example"), 3);
  vantry_test::awaitTask(watcher().poll());
  // Finding the hit shows that the timed-out poll kept the cursor; with a cleared one this poll
  // would only arm it again and the list would stay empty.
  EXPECT_EQ(recentDomains(), std::vector<QString>{"dice.example"});
}

TEST_F(WatcherAgainstDaemon, FilterOffClearsTheCursorSoTheNextLookOnlyRearms) {
  vantry_test::awaitTask(watcher().poll());
  ASSERT_TRUE(watcher().lastSeenEventAt());
  vantry_test::awaitTask(controller().disable());
  ASSERT_TRUE(vantry_test::runUntil([] { return controller().runState.get() == FilterRunState::disabled; }));
  vantry_test::awaitTask(watcher().poll());
  EXPECT_FALSE(watcher().lastSeenEventAt());
  EXPECT_TRUE(watcher().recentBlocks.get().empty());
}
