// Saving a block set of 100,000 and 1,000,000 names into a running daemon (the
// child-process service: sievegate on a socketpair, a fake upstream on the
// loopback), as the list editor does with the filter on.
//
// Goals: the main thread never blocked for more than 16 ms (a frame) while
// saveBlockSet runs; at most 2 s from the call until the daemon answers
// NXDOMAIN for a name only the new set blocks.
// BENCH_SIEVEGATE names another daemon binary (to compare two builds).
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/UserDefaults.h"
#include "platform/system/FilterServiceChildProcess.h"
#include "support/DaemonProcess.h"
#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vantry::FilterBlockSet;
using vantry::NetworkFilterController;

FilterBlockSet setOf(int count, const QString &extra) {
  FilterBlockSet set;
  set.adultFilterEnabled = false;
  set.vpnFilterEnabled = false;
  set.customDomains.reserve(std::size_t(count) + 1);
  for (int i = 0; i < count; ++i) set.customDomains.push_back(QStringLiteral("site%1.example").arg(i));
  set.customDomains.push_back(extra);
  return set;
}

double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

int rcodeFor(int fd, const std::string &name) {
  const sievegate_test::Bytes query = sievegate_test::queryPacket(name);
  ::send(fd, query.data(), query.size(), 0);
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 500) <= 0) return -1;
  sievegate_test::Bytes reply(65536);
  const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
  if (n <= 0) return -1;
  reply.resize(std::size_t(n));
  return sievegate_test::rcodeOf(reply);
}

}  // namespace

int main(int argc, char **argv) {
  // A home of its own: the app-group suite must not be the user's.
  QTemporaryDir home;
  setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit().constData(), 1);
  setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit().constData(), 1);
  QCoreApplication app(argc, argv);

  QTemporaryDir dir;
  platform::FilterServicePaths paths;
  paths.stateDirectory = dir.filePath(QStringLiteral("state"));
  paths.controlSocket = dir.filePath(QStringLiteral("run/control.sock"));
  paths.daemonUid = ::geteuid();
  QDir().mkpath(paths.configurationDirectory());
  QDir().mkpath(dir.filePath(QStringLiteral("run")));
  const QString owner = dir.filePath(QStringLiteral("owner"));
  QFile f(owner);
  if (!f.open(QIODevice::WriteOnly)) return 1;
  f.write(QByteArray::number(::geteuid()));
  f.close();
  sievegate_test::FakeUpstream upstream;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return 1;

  // The daemon here is no system resolver: the blackout watchdog would judge
  // the host's DNS. A closed loopback port reads as "network down", so it stands back.
  platform::UserDefaults::standard().set(QStringLiteral("networkFilter.rawProbeHost"), QStringLiteral("127.0.0.1"));
  platform::UserDefaults::standard().set(QStringLiteral("networkFilter.rawProbePort"), 1);
  NetworkFilterController &controller = NetworkFilterController::shared();
  controller.setService(std::make_unique<platform::FilterServiceChildProcess>(
      paths, qEnvironmentVariable("BENCH_SIEVEGATE", QStringLiteral(SIEVEGATE_BINARY)),
      sievegate_test::socketpairDaemonArguments(paths.stateDirectory, paths.controlSocket, owner, upstream.port()),
      fds[1]));
  controller.setReplyTimeout(std::chrono::seconds(60));
  QCoro::waitFor(controller.refresh());
  QCoro::waitFor(controller.enable(setOf(10, QStringLiteral("start.example"))));
  while (controller.runState.get() != vantry::FilterRunState::on) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoro::waitFor(controller.sendProviderMessage({}));

  // Counts may be given on the command line (a profile of one size).
  std::vector<int> counts = {100000, 1000000};
  if (argc > 1) counts = {std::atoi(argv[1])};
  for (const int count : counts) {
    const QString fresh = QStringLiteral("fresh%1.example").arg(count);
    FilterBlockSet set = setOf(count, fresh);
    // The longest stretch the main thread did not get back to its event loop,
    // and the most CPU it used in one such stretch (on a loaded machine the
    // first also counts the time other processes held the cores).
    QElapsedTimer sinceTick;
    qint64 longestMs = 0;
    double busiestMs = 0;
    double cpuAtTick = threadCpuMs();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longestMs = std::max(longestMs, sinceTick.elapsed());
      sinceTick.restart();
      const double cpu = threadCpuMs();
      busiestMs = std::max(busiestMs, cpu - cpuAtTick);
      cpuAtTick = cpu;
    });
    std::atomic<qint64> blockedAfterMs{-1};
    std::atomic<bool> stop{false};
    QElapsedTimer sinceCall;
    sinceCall.start();
    std::thread asker([&] {
      // A query every 5 ms: often enough to see the moment, not a flood that slows the daemon.
      while (!stop && blockedAfterMs < 0) {
        if (rcodeFor(fds[0], fresh.toStdString()) == 3) blockedAfterMs = sinceCall.elapsed();
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    sinceTick.start();
    ticker.start(1);
    QCoro::waitFor(controller.saveBlockSet(std::move(set)));
    const qint64 saveMs = sinceCall.elapsed();
    ticker.stop();
    // The stretch from the last tick to the call's return counts too.
    longestMs = std::max(longestMs, sinceTick.elapsed());
    busiestMs = std::max(busiestMs, threadCpuMs() - cpuAtTick);
    QElapsedTimer wait;
    wait.start();
    // Waits in the event loop as the app idles, never spinning: a spinning
    // main thread would take the one core from the daemon it waits for.
    QTimer poll;
    poll.start(5);
    while (blockedAfterMs < 0 && wait.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stop = true;
    asker.join();
    std::printf("saveBlockSet %7d names: main thread blocked at most %lld ms (goal 16; busy at most %.1f ms of "
                "its own CPU), NXDOMAIN after %lld ms (goal 2000), call returned after %lld ms\n",
                count, static_cast<long long>(longestMs), busiestMs, static_cast<long long>(blockedAfterMs.load()),
                static_cast<long long>(saveMs));
  }
  QCoro::waitFor(controller.disable());
  // The daemon writes its state as it stops: it must have ended before its
  // folder is removed, or it leaves a new one behind.
  QElapsedTimer stopping;
  stopping.start();
  QTimer wake;
  wake.start(5);
  while (controller.service().status() != platform::FilterServiceStatus::disconnected && stopping.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  controller.resetForTesting();
  ::close(fds[0]);
  ::close(fds[1]);
  return 0;
}
