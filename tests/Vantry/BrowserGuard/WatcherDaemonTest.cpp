// The blocked-domain watcher against the real daemon, without privileges: the
// daemon runs on a socketpair with temporary state and a fake upstream on the
// loopback, and the test writes DNS queries into its packet descriptor.
#include "Filter/BlockedDomainAlertPanelController.h"
#include "Filter/BlockedDomainWatcher.h"
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/UserDefaults.h"
#include "platform/system/FilterServiceChildProcess.h"
#include "support/DaemonProcess.h"
#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"
#include "support/Waits.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantry;

namespace {

template <class T>
T awaitTask(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

class WatcherAgainstDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    platform::FilterServicePaths paths;
    paths.stateDirectory = dir_.filePath(QStringLiteral("state"));
    paths.controlSocket = dir_.filePath(QStringLiteral("run/control.sock"));
    paths.daemonUid = ::geteuid();
    QDir().mkpath(paths.configurationDirectory());
    QDir().mkpath(dir_.filePath(QStringLiteral("run")));
    const QString owner = dir_.filePath(QStringLiteral("owner"));
    QFile f(owner);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(::geteuid()));
    f.close();
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_), 0);
    controller().resetForTesting();
    BlockedDomainWatcher::resetSharedForTesting();
    BlockedDomainAlertPanelController::shared().resetForTesting();
    platform::UserDefaults::standard().set(QStringLiteral("networkFilter.rawProbeHost"), QStringLiteral("127.0.0.1"));
    platform::UserDefaults::standard().set(QStringLiteral("networkFilter.rawProbePort"), 1);
    auto service = std::make_unique<platform::FilterServiceChildProcess>(
        paths, QStringLiteral(SIEVEGATE_BINARY),
        sievegate_test::socketpairDaemonArguments(paths.stateDirectory, paths.controlSocket, owner, upstream_.port()),
        fds_[1]);
    service_ = service.get();
    controller().setService(std::move(service));

    FilterBlockSet set;
    set.adultFilterEnabled = false;
    set.vpnFilterEnabled = false;
    set.customDomains = {QStringLiteral("casino.example"), QStringLiteral("dice.example")};
    awaitTask(controller().refresh());
    awaitTask(controller().enable(set));
    ASSERT_TRUE(vantry_test::runUntil([] {
      return controller().runState.get() == FilterRunState::on && !controller().blockSetPendingForDaemon();
    }));
    ASSERT_TRUE(vantry_test::runUntil([this] { return rcode("casino.example") == 3; }));
  }
  void TearDown() override {
    BlockedDomainWatcher::resetSharedForTesting();
    BlockedDomainAlertPanelController::shared().resetForTesting();
    platform::UserDefaults::standard().remove(QLatin1String(BlockedDomainWatcher::kAlertsKey));
    controller().resetForTesting();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  static NetworkFilterController &controller() { return NetworkFilterController::shared(); }
  static BlockedDomainWatcher &watcher() { return BlockedDomainWatcher::shared(); }

  int rcode(const std::string &name) {
    const sievegate_test::Bytes query = sievegate_test::queryPacket(name);
    ::send(fds_[0], query.data(), query.size(), 0);
    pollfd p{fds_[0], POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) return -1;
    sievegate_test::Bytes reply(65536);
    const ssize_t n = ::recv(fds_[0], reply.data(), reply.size(), 0);
    if (n <= 0) return -1;
    reply.resize(std::size_t(n));
    return sievegate_test::rcodeOf(reply);
  }
  std::vector<QString> recentDomains() {
    std::vector<QString> out;
    for (const auto &h : watcher().recentBlocks.get()) out.push_back(h.domain);
    return out;
  }

  QTemporaryDir dir_;
  int fds_[2] = {-1, -1};
  sievegate_test::FakeUpstream upstream_;
  platform::FilterServiceChildProcess *service_ = nullptr;
};

}  // namespace

TEST_F(WatcherAgainstDaemon, SurfacesNewBlockedLookupsOnceAndAlertsOnlyWhenAlertsAreOn) {
  // The first look only arms the cursor: the lookup made while enabling never alerts.
  awaitTask(watcher().poll());
  ASSERT_TRUE(watcher().lastSeenEventAt());
  EXPECT_TRUE(watcher().recentBlocks.get().empty());

  ASSERT_EQ(rcode("www.Casino.example"), 3);
  ASSERT_EQ(rcode("open.example"), 0);
  awaitTask(watcher().poll());
  ASSERT_EQ(watcher().recentBlocks.get().size(), 1u);
  EXPECT_EQ(watcher().recentBlocks.get()[0].domain, QStringLiteral("casino.example"));
  EXPECT_EQ(watcher().recentBlocks.get()[0].qname, QStringLiteral("casino.example"));
  EXPECT_EQ(BlockedDomainAlertPanelController::shared().shownHit()->domain, QStringLiteral("casino.example"));

  // Within 180 s the same site stays quiet; another one surfaces, without an alert when alerts are off.
  platform::UserDefaults::standard().set(QLatin1String(BlockedDomainWatcher::kAlertsKey), false);
  ASSERT_EQ(rcode("casino.example"), 3);
  ASSERT_EQ(rcode("a.dice.example"), 3);
  awaitTask(watcher().poll());
  EXPECT_EQ(recentDomains(), (std::vector<QString>{"dice.example", "casino.example"}));
  EXPECT_EQ(BlockedDomainAlertPanelController::shared().shownHit()->domain, QStringLiteral("casino.example"));
}

TEST_F(WatcherAgainstDaemon, ADaemonThatNeverAnswersDoesNotStopLaterPolls) {
  awaitTask(watcher().poll());
  controller().setReplyTimeout(std::chrono::milliseconds(300));
  const pid_t pid = pid_t(service_->processId());
  ::kill(pid, SIGSTOP);
  QCoro::Task<> stuck = watcher().poll();
  EXPECT_TRUE(watcher().isPolling());
  EXPECT_TRUE(watcher().poll().isReady());  // a tick during a poll returns at once
  awaitTask(std::move(stuck));
  EXPECT_FALSE(watcher().isPolling());
  ::kill(pid, SIGCONT);
  controller().setReplyTimeout(std::chrono::milliseconds(30000));

  ASSERT_EQ(rcode("dice.example"), 3);
  awaitTask(watcher().poll());
  EXPECT_EQ(recentDomains(), std::vector<QString>{"dice.example"});
}

TEST_F(WatcherAgainstDaemon, FilterOffClearsTheCursorSoTheNextLookOnlyRearms) {
  awaitTask(watcher().poll());
  ASSERT_TRUE(watcher().lastSeenEventAt());
  awaitTask(controller().disable());
  ASSERT_TRUE(vantry_test::runUntil([] { return controller().runState.get() == FilterRunState::disabled; }));
  awaitTask(watcher().poll());
  EXPECT_FALSE(watcher().lastSeenEventAt());
  EXPECT_TRUE(watcher().recentBlocks.get().empty());
}
