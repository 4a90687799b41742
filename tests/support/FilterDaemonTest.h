// The real filter daemon for app-side tests, without privileges: it runs on a
// socketpair with temporary state, socket and owner file, and a fake upstream
// on the loopback; the controller talks to it, and the test writes DNS
// queries into its packets.
#pragma once

#include <QElapsedTimer>

#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/UserDefaults.h"
#include "platform/system/FilterServiceChildProcess.h"
#include "support/DaemonEnforces.h"
#include "support/DaemonProcess.h"
#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"
#include "support/Waits.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantry_test {

template <class T>
T awaitTask(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

// Every thread of the process has taken a SIGSTOP (state "T" in /proc).
inline bool allThreadsStopped(pid_t pid) {
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString &id : ids) {
    QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || text.mid(close + 2, 1) != "T") return false;
  }
  return !ids.isEmpty();
}

class FilterDaemonTest : public ::testing::Test {
 protected:
  // What activation leaves (the state folder with the user's flag folder, the
  // owner file) and the packet socketpair; the controller reset. No service yet.
  void prepareDaemon() {
    ASSERT_TRUE(dir_.isValid());
    paths_.stateDirectory = dir_.filePath(QStringLiteral("state"));
    paths_.controlSocket = dir_.filePath(QStringLiteral("run/control.sock"));
    paths_.daemonUid = ::geteuid();
    QDir().mkpath(paths_.configurationDirectory());
    QDir().mkpath(dir_.filePath(QStringLiteral("run")));
    owner_ = dir_.filePath(QStringLiteral("owner"));
    QFile f(owner_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(::geteuid()));
    f.close();
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_), 0);
    controller().resetForTesting();
    // This daemon is no system resolver: a closed raw-probe port keeps the blackout watchdog back.
    platform::UserDefaults::standard().set(QStringLiteral("networkFilter.rawProbeHost"), QStringLiteral("127.0.0.1"));
    platform::UserDefaults::standard().set(QStringLiteral("networkFilter.rawProbePort"), 1);
  }

  // The controller runs the daemon through these paths (the daemon's own stay the fixture's).
  void useService(const platform::FilterServicePaths &paths) {
    auto service = std::make_unique<platform::FilterServiceChildProcess>(
        paths, QStringLiteral(SIEVEGATE_BINARY),
        sievegate_test::socketpairDaemonArguments(paths_.stateDirectory, paths_.controlSocket, owner_, upstream_.port()),
        fds_[1]);
    service_ = service.get();
    controller().setService(std::move(service));
  }

  // The daemon ready for the controller, with the default set saved; not started.
  void prepareDaemonWithDefaultSet() {
    prepareDaemon();
    if (HasFatalFailure()) return;
    vantry::saveFilterBlockSet(vantry::FilterBlockSet::defaultSet(), vantry::filterAppGroupDefaults());
    useService(paths_);
  }

  // Starts the daemon and turns the filter on with these blocked names.
  void startFilter(std::vector<QString> blocked) {
    prepareDaemon();
    if (HasFatalFailure()) return;
    useService(paths_);
    awaitTask(controller().refresh());
    awaitTask(controller().enable(blockingSet(std::move(blocked))));
    ASSERT_TRUE(runUntil([] {
      return controller().runState.get() == vantry::FilterRunState::on && !controller().blockSetPendingForDaemon();
    }));
    ASSERT_TRUE(daemonEnforcesSavedSet(controller()));
  }

  // Only these names blocked: no adult or VPN filter.
  static vantry::FilterBlockSet blockingSet(std::vector<QString> blocked) {
    vantry::FilterBlockSet set;
    set.adultFilterEnabled = false;
    set.vpnFilterEnabled = false;
    set.customDomains = std::move(blocked);
    return set;
  }

  void TearDown() override {
    controller().resetForTesting();
    if (fds_[0] >= 0) ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  static vantry::NetworkFilterController &controller() { return vantry::NetworkFilterController::shared(); }

  // The daemon's answer to a query written into its packet descriptor. A
  // late answer to an earlier query (a forwarded one, slow under load) is
  // passed over: the answer must carry this query's id and question.
  std::optional<sievegate_test::Bytes> ask(const std::string &name) {
    const sievegate_test::Bytes query = sievegate_test::queryPacket(name);
    const sievegate_test::Bytes asked = sievegate_test::dnsOf(query);
    std::size_t question = 12;
    while (question < asked.size() && asked[question] != 0) question += asked[question] + 1;
    question += 5;  // the root label, type and class
    ::send(fds_[0], query.data(), query.size(), 0);
    QElapsedTimer waited;
    waited.start();
    for (qint64 left = 30000; left > 0; left = 30000 - waited.elapsed()) {
      pollfd p{fds_[0], POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0) return std::nullopt;
      sievegate_test::Bytes reply(65536);
      const ssize_t n = ::recv(fds_[0], reply.data(), reply.size(), 0);
      if (n <= 0) return std::nullopt;
      reply.resize(std::size_t(n));
      const sievegate_test::Bytes answer = sievegate_test::dnsOf(reply);
      if (answer.size() >= question && asked.size() >= question && answer[0] == asked[0] && answer[1] == asked[1] &&
          std::equal(asked.begin() + 12, asked.begin() + std::ptrdiff_t(question), answer.begin() + 12))
        return reply;
    }
    return std::nullopt;
  }
  // Its answer code; -1 without one.
  int rcode(const std::string &name) {
    const auto reply = ask(name);
    return reply ? sievegate_test::rcodeOf(*reply) : -1;
  }

  QTemporaryDir dir_;
  platform::FilterServicePaths paths_;
  QString owner_;
  int fds_[2] = {-1, -1};
  sievegate_test::FakeUpstream upstream_;
  platform::FilterServiceChildProcess *service_ = nullptr;
};

}  // namespace vantry_test
