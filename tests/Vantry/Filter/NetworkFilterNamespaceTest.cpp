// Root only: the daemon on a real TUN device in a network namespace the test
// creates, and the controller inside it (this test binary run again under
// `ip netns exec`, with a resolv.conf of the test's own bound over
// /etc/resolv.conf), so its probes go through the daemon. With the upstream
// dead and the raw probe target answering, the watchdog fails open and the
// daemon gives the resolver back. Never on the host's network.
#include "ControllerInNamespace.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterProviderMessage.h"

#include "platform/core/UserDefaults.h"

#include <QTimer>

namespace vantry::testing {
namespace {

using Probe = NetworkFilterController::ProbeResult;

const char *probeName(Probe p) {
  return p == Probe::resolved ? "resolved" : p == Probe::blocked ? "blocked" : "inconclusive";
}

// The controller's half, run by the test below inside the namespace.
TEST(FilterControllerInNamespace, ControllerSide) {
  if (!insideTestNamespace()) GTEST_SKIP() << "run by FilterControllerNamespace inside its namespace";
  auto &controller = NetworkFilterController::shared();
  auto &defaults = platform::UserDefaults::standard();
  defaults.set(QStringLiteral("networkFilter.rawProbeHost"), QStringLiteral("127.0.0.1"));
  defaults.set(QStringLiteral("networkFilter.rawProbePort"), qgetenv("VANTRY_NETNS_PROBE_PORT").toInt());
  turnFilterOnInNamespace(controller);
  if (::testing::Test::HasFatalFailure()) return;
  sayToOuterHalf(QStringLiteral("on"));
  for (const char *name : {"www.blocked.example", "open.example"})
    sayToOuterHalf(QStringLiteral("probe %1 %2").arg(QLatin1String(name), QLatin1String(probeName(QCoro::waitFor(controller.probeHost(QLatin1String(name)))))));

  std::string go;
  std::getline(std::cin, go);
  ASSERT_EQ(go, "go");
  // Four clock seconds a real second: the grace and the pauses pass quickly, and
  // the probes on the namespace's loopback keep a real second or more of their
  // time-outs even on a loaded machine (at ten a second a busy run missed one).
  QTimer ticker;
  ticker.callOnTimeout([] { platform::Clock::advance(1); });
  ticker.start(250);
  ASSERT_TRUE(vantry_test::runUntil([&] { return controller.lastError.get().has_value(); }, 120000));
  ticker.stop();
  std::optional<platform::FilterServiceConfig> config;
  QString error;
  ASSERT_TRUE(controller.service().load(&config, &error));
  ASSERT_TRUE(config);
  ASSERT_TRUE(vantry_test::runUntil([&] { return controller.runState.get() == FilterRunState::disabled; }));
  sayToOuterHalf(QStringLiteral("state %1 enabled=%2 onDemand=%3 alerted=%4")
          .arg(rawValue(controller.runState.get()))
          .arg(config->enabled)
          .arg(config->onDemand)
          .arg(filterAppGroupDefaults()->contains(QLatin1String(FilterAppGroupKeys::kOffAlertedAt))));
  sayToOuterHalf(QStringLiteral("error ") + *controller.lastError.get());
  controller.resetForTesting();
  platform::Clock::useSystem();
}

// With a search domain in the resolver file: the check after turning on and
// the watchdog ask for the names themselves, never with the domain appended.
TEST(FilterControllerInNamespace, SearchDomainSide) {
  if (!insideTestNamespace()) GTEST_SKIP() << "run by FilterControllerNamespace inside its namespace";
  auto &controller = NetworkFilterController::shared();
  turnFilterOnInNamespace(controller);
  if (::testing::Test::HasFatalFailure()) return;
  for (const QString &name : {NetworkFilterController::privateRelayHost(), QStringLiteral("www.blocked.example"),
                              QStringLiteral("open.example")})
    sayToOuterHalf(QStringLiteral("probe %1 %2").arg(name, QLatin1String(probeName(QCoro::waitFor(controller.probeHost(name))))));
  const std::optional<FilterDiagSnapshot> snapshot = QCoro::waitFor(controller.sendProviderMessage(FilterProviderMessage{}));
  QStringList suffixed;
  for (const FilterDiagEvent &e : snapshot ? snapshot->events : std::vector<FilterDiagEvent>{})
    if (e.label.contains(QLatin1String("home.arpa"))) suffixed << e.label;
  sayToOuterHalf(QStringLiteral("suffixed ") + (snapshot ? suffixed.join(u' ') : QStringLiteral("?")));
  controller.resetForTesting();
  platform::Clock::useSystem();
}

class FilterControllerNamespace : public ControllerInNamespace {
 protected:
  QString digInside(const QString &name) {
    QString out;
    runInside({QStringLiteral("dig"), QStringLiteral("+tries=1"), QStringLiteral("+time=3"), QStringLiteral("@10.13.37.1"), name},
              &out);
    return out;
  }
};

TEST_F(FilterControllerNamespace, ProbesGoThroughTheDaemonAndADeadUpstreamFailsOpen) {
  const QByteArray original = "nameserver 192.0.2.53\n";
  QProcessEnvironment env;
  env.insert(QStringLiteral("VANTRY_NETNS_PROBE_PORT"), QString::number(probeTarget_->port()));
  QProcess child;
  startInnerHalf(child, original, QStringLiteral("FilterControllerInNamespace.ControllerSide"), env);
  if (HasFatalFailure()) return;

  ASSERT_EQ(innerSays(child), QStringLiteral("on"));
  EXPECT_EQ(innerSays(child), QStringLiteral("probe www.blocked.example blocked"));
  EXPECT_EQ(innerSays(child), QStringLiteral("probe open.example resolved"));
  {
    QFile f(resolvConf());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("10.13.37.1"));
  }
  const QString blocked = digInside(QStringLiteral("www.blocked.example"));
  EXPECT_TRUE(blocked.contains(QLatin1String("NXDOMAIN"))) << blocked.toStdString();
  const QString open = digInside(QStringLiteral("open.example"));
  EXPECT_TRUE(open.contains(QLatin1String("192.0.2.7"))) << open.toStdString();

  upstream_.reset();
  child.write("go\n");
  const QString state = innerSays(child);
  EXPECT_EQ(state, QStringLiteral("state disabled enabled=1 onDemand=0 alerted=1"));
  const QString error = innerSays(child);
  EXPECT_TRUE(error.startsWith(QLatin1String("error The filter stopped answering DNS"))) << error.toStdString();
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0);
  QFile f(resolvConf());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), original);
}

TEST_F(FilterControllerNamespace, ASearchDomainNeitherFoolsTheCheckNorReachesABlockedSite) {
  QProcess child;
  startInnerHalf(child, "nameserver 192.0.2.53\nsearch home.arpa\n", QStringLiteral("FilterControllerInNamespace.SearchDomainSide"));
  if (HasFatalFailure()) return;
  EXPECT_EQ(innerSays(child), QStringLiteral("probe mask.icloud.com blocked"));
  EXPECT_EQ(innerSays(child), QStringLiteral("probe www.blocked.example blocked"));
  EXPECT_EQ(innerSays(child), QStringLiteral("probe open.example resolved"));
  const QString suffixed = innerSays(child);
  EXPECT_EQ(suffixed, QStringLiteral("suffixed")) << suffixed.toStdString();
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0);
}

}  // namespace
}  // namespace vantry::testing
