// Root only: the doctor's probes against the daemon on a real TUN device in a
// namespace the test creates. This binary runs again under `ip netns exec`
// with the test's own resolv.conf bound over /etc/resolv.conf, turns the
// filter on and reports what the route probe, the fresh-name probe, the
// self-test and the DNS readout saw; then the upstream goes dark (it answers
// nothing) and the self-test must time out. Never on the host's network.
#include "Filter/FilterDoctor.h"
#include "Filter/FilterRouteProbe.h"
#include "Filter/FilterSystemDNS.h"
#include "Filter/NetworkFilterController.h"

#include "../../extension/NamespaceDaemon.h"

#include "filter-model/src/FilterProviderMessage.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/FilterServiceChildProcess.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace vantry::testing {
namespace {

void report(const QString &line) { std::cout << "@@ " << line.toStdString() << std::endl; }

QString outcomeWord(const FilterTimedProbe &p) {
  return p.outcome.kind == FilterDNSProbe::Outcome::Kind::timeout ? QStringLiteral("timeout") : p.outcome.displayText();
}

TEST(FilterDoctorInNamespace, DoctorSide) {
  const QByteArray state = qgetenv("VANTRY_DOCTOR_STATE");
  if (state.isEmpty()) GTEST_SKIP() << "run by FilterDoctorNamespace inside its namespace";
  auto &controller = NetworkFilterController::shared();
  controller.resetForTesting();
  platform::FilterServicePaths paths;
  paths.stateDirectory = QString::fromLocal8Bit(state);
  paths.controlSocket = QString::fromLocal8Bit(qgetenv("VANTRY_DOCTOR_SOCKET"));
  paths.daemonUid = 0;
  controller.setService(std::make_unique<platform::FilterServiceChildProcess>(
      paths, QStringLiteral(SIEVEGATE_BINARY), QString::fromLocal8Bit(qgetenv("VANTRY_DOCTOR_DAEMON")).split(u'\n')));
  // The watchdog stays asleep: the clock does not move.
  platform::Clock::setFixed(platform::Clock::now());
  QCoro::waitFor(controller.refresh());
  FilterBlockSet set;
  set.adultFilterEnabled = set.vpnFilterEnabled = false;
  set.customDomains = {QStringLiteral("blocked.example")};
  QCoro::waitFor(controller.enable(set));
  ASSERT_TRUE(vantry_test::runUntil([&] {
    return controller.runState.get() == FilterRunState::on && !controller.blockSetPendingForDaemon();
  })) << controller.lastError.get().value_or(QString()).toStdString();

  const std::optional<FilterDiagSnapshot> before = QCoro::waitFor(controller.sendProviderMessage(FilterProviderMessage{}));
  for (const QString &line : QCoro::waitFor(FilterRouteProbe::reachabilityLines(controller, before)))
    report(QStringLiteral("reach ") + line);
  const std::optional<FilterDiagSnapshot> after = QCoro::waitFor(controller.sendProviderMessage(FilterProviderMessage{}));
  report(QStringLiteral("packets moved %1").arg(before && after && before->totalPackets < after->totalPackets));
  for (const char *name : {"www.blocked.example", "open.example"})
    report(QStringLiteral("selftest %1 %2").arg(QLatin1String(name), outcomeWord(QCoro::waitFor(probeDomain(QLatin1String(name), 5)))));
  for (const QString &line : systemDNSReadout(systemDNSServers(), QStringLiteral("10.13.37.1"), true))
    report(QStringLiteral("readout ") + line);

  std::string go;
  std::getline(std::cin, go);
  ASSERT_EQ(go, "dark");
  report(QStringLiteral("selftest dark.example ") + outcomeWord(QCoro::waitFor(probeDomain(QStringLiteral("dark.example"), 5))));
  controller.resetForTesting();
  platform::Clock::useSystem();
}

class FilterDoctorNamespace : public sievegate_test::NamespaceDaemon {
 protected:
  // The doctor side's next "@@ " line.
  static QString doctorSays(QProcess &child) {
    for (;;) {
      while (!child.canReadLine())
        if (!child.waitForReadyRead(120000)) return {};
      const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
      if (line.startsWith(QLatin1String("@@ "))) return line.mid(3);
    }
  }
};

TEST_F(FilterDoctorNamespace, ProbesSelfTestAndReadoutSeeTheDaemon) {
  const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
  {
    QFile f(resolvConf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("nameserver 192.0.2.53\n");
    QFile owner(dir_.filePath(QStringLiteral("owner")));
    ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
    owner.write("0");
  }
  ASSERT_TRUE(QDir().mkpath(state_ + QStringLiteral("/app")));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VANTRY_DOCTOR_STATE"), state_);
  env.insert(QStringLiteral("VANTRY_DOCTOR_SOCKET"), dir_.filePath(QStringLiteral("control.sock")));
  env.insert(QStringLiteral("VANTRY_DOCTOR_DAEMON"),
             (daemonArguments() + QStringList{QStringLiteral("--resolver"), QStringLiteral("resolvconf"),
                                              QStringLiteral("--resolv-conf"), QStringLiteral("/etc/resolv.conf")})
                 .join(u'\n'));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Our own resolv.conf in a private mount namespace: the host's is never touched.
  child.start(QStringLiteral("ip"),
              {QStringLiteral("netns"), QStringLiteral("exec"), netns_, QStringLiteral("unshare"), QStringLiteral("-m"),
               QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("mount --bind \"$0\" /etc/resolv.conf && exec \"$@\""),
               resolvConf, QCoreApplication::applicationFilePath(),
               QStringLiteral("--gtest_filter=FilterDoctorInNamespace.DoctorSide")});
  ASSERT_TRUE(child.waitForStarted());

  QStringList reach;
  QString line;
  while ((line = doctorSays(child)).startsWith(QLatin1String("reach "))) reach << line.mid(6);
  ASSERT_FALSE(reach.isEmpty()) << "the doctor side never got the filter on";
  EXPECT_TRUE(reach[0].contains(QLatin1String("(10.13.37.1): ANSWERED in")) && reach[0].contains(QLatin1String("NXDOMAIN")))
      << reach.join(u'\n').toStdString();
  EXPECT_TRUE(reach.filter(QStringLiteral("the tunnel SAW it")).size() == 1) << reach.join(u'\n').toStdString();
  EXPECT_EQ(line, QStringLiteral("packets moved 1"));
  EXPECT_EQ(doctorSays(child), QStringLiteral("selftest www.blocked.example NXDOMAIN (blocked)"));
  EXPECT_EQ(doctorSays(child), QStringLiteral("selftest open.example resolved → 192.0.2.7"));
  const QString servers = doctorSays(child), verdict = doctorSays(child);
  EXPECT_TRUE(servers.startsWith(QLatin1String("readout servers the OS hands this app: 10.13.37.1"))) << servers.toStdString();
  EXPECT_TRUE(verdict.startsWith(QString::fromUtf8("readout   → our in-tunnel resolver (IPv4 10.13.37.1")) &&
              verdict.contains(QLatin1String(") IS the system's DNS server")))
      << verdict.toStdString();

  // Dark, not closed: a closed port gets a quick SERVFAIL from the daemon.
  upstream_->setSilentSuffix("example");
  child.write("dark\n");
  const QString dark = doctorSays(child);
  EXPECT_EQ(dark, QStringLiteral("selftest dark.example timeout")) << dark.toStdString();
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0);
}

}  // namespace
}  // namespace vantry::testing
