// Root only: the doctor's probes against the daemon on a real TUN device in a
// namespace the test creates. This binary runs again under `ip netns exec`
// with the test's own resolv.conf bound over /etc/resolv.conf, turns the
// filter on and reports what the route probe, the fresh-name probe, the
// self-test and the DNS readout saw; then the upstream goes dark (it answers
// nothing) and the self-test must time out. Never on the host's network.
#include "ControllerInNamespace.h"

#include "Filter/FilterDoctor.h"
#include "Filter/FilterRouteProbe.h"
#include "Filter/FilterSystemDNS.h"

#include "filter-model/src/FilterProviderMessage.h"

namespace vantry::testing {
namespace {

QString outcomeWord(const FilterTimedProbe &p) {
  return p.outcome.kind == FilterDNSProbe::Outcome::Kind::timeout ? QStringLiteral("timeout") : p.outcome.displayText();
}

TEST(FilterDoctorInNamespace, DoctorSide) {
  if (!insideTestNamespace()) GTEST_SKIP() << "run by FilterDoctorNamespace inside its namespace";
  auto &controller = NetworkFilterController::shared();
  // The watchdog stays asleep: the clock does not move.
  turnFilterOnInNamespace(controller);
  if (::testing::Test::HasFatalFailure()) return;

  const std::optional<FilterDiagSnapshot> before = QCoro::waitFor(controller.sendProviderMessage(FilterProviderMessage{}));
  for (const QString &line : QCoro::waitFor(FilterRouteProbe::reachabilityLines(controller, before)))
    sayToOuterHalf(QStringLiteral("reach ") + line);
  const std::optional<FilterDiagSnapshot> after = QCoro::waitFor(controller.sendProviderMessage(FilterProviderMessage{}));
  sayToOuterHalf(QStringLiteral("packets moved %1").arg(before && after && before->totalPackets < after->totalPackets));
  for (const char *name : {"www.blocked.example", "open.example"})
    // Answered names: the time-out only guards against a hang, a busy machine still answers.
    sayToOuterHalf(QStringLiteral("selftest %1 %2").arg(QLatin1String(name), outcomeWord(QCoro::waitFor(probeDomain(QLatin1String(name), 60)))));
  for (const QString &line : systemDNSReadout(systemDNSServers(), QStringLiteral("10.13.37.1"), true))
    sayToOuterHalf(QStringLiteral("readout ") + line);

  std::string go;
  std::getline(std::cin, go);
  ASSERT_EQ(go, "dark");
  sayToOuterHalf(QStringLiteral("selftest dark.example ") + outcomeWord(QCoro::waitFor(probeDomain(QStringLiteral("dark.example"), 5))));
  controller.resetForTesting();
  platform::Clock::useSystem();
}

using FilterDoctorNamespace = ControllerInNamespace;

TEST_F(FilterDoctorNamespace, ProbesSelfTestAndReadoutSeeTheDaemon) {
  QProcess child;
  startInnerHalf(child, "nameserver 192.0.2.53\n", QStringLiteral("FilterDoctorInNamespace.DoctorSide"));
  if (HasFatalFailure()) return;

  QStringList reach;
  QString line;
  while ((line = innerSays(child)).startsWith(QLatin1String("reach "))) reach << line.mid(6);
  ASSERT_FALSE(reach.isEmpty()) << "the doctor side never got the filter on";
  EXPECT_TRUE(reach[0].contains(QLatin1String("(10.13.37.1): ANSWERED in")) && reach[0].contains(QLatin1String("NXDOMAIN")))
      << reach.join(u'\n').toStdString();
  EXPECT_TRUE(reach.filter(QStringLiteral("the tunnel SAW it")).size() == 1) << reach.join(u'\n').toStdString();
  EXPECT_EQ(line, QStringLiteral("packets moved 1"));
  EXPECT_EQ(innerSays(child), QStringLiteral("selftest www.blocked.example NXDOMAIN (blocked)"));
  EXPECT_EQ(innerSays(child), QStringLiteral("selftest open.example resolved → 192.0.2.7"));
  const QString servers = innerSays(child), verdict = innerSays(child);
  EXPECT_TRUE(servers.startsWith(QLatin1String("readout servers the OS hands this app: 10.13.37.1"))) << servers.toStdString();
  EXPECT_TRUE(verdict.startsWith(QString::fromUtf8("readout   → our in-tunnel resolver (IPv4 10.13.37.1")) &&
              verdict.contains(QLatin1String(") IS the system's DNS server")))
      << verdict.toStdString();

  // Dark, not closed: a closed port gets a quick SERVFAIL from the daemon.
  upstream_->setSilentSuffix("example");
  child.write("dark\n");
  const QString dark = innerSays(child);
  EXPECT_EQ(dark, QStringLiteral("selftest dark.example timeout")) << dark.toStdString();
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0);
}

}  // namespace
}  // namespace vantry::testing
