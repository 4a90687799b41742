// Root only: the daemon on a real TUN device in a network namespace the test
// creates, and the controller inside it (this test binary run again under
// `ip netns exec`, with a resolv.conf of the test's own bound over
// /etc/resolv.conf), so its probes go through the daemon. With the upstream
// dead and the raw probe target answering, the watchdog fails open and the
// daemon gives the resolver back. Never on the host's network.
#include "Filter/NetworkFilterController.h"

#include "../../extension/NamespaceDaemon.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/FilterServiceChildProcess.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace vantry::testing {
namespace {

using Probe = NetworkFilterController::ProbeResult;

const char *probeName(Probe p) {
  return p == Probe::resolved ? "resolved" : p == Probe::blocked ? "blocked" : "inconclusive";
}

void say(const QString &line) { std::cout << "@@ " << line.toStdString() << std::endl; }

// The controller's half, run by the test below inside the namespace.
TEST(FilterControllerInNamespace, ControllerSide) {
  const QByteArray state = qgetenv("VANTRY_NETNS_STATE");
  if (state.isEmpty()) GTEST_SKIP() << "run by FilterControllerNamespace inside its namespace";
  auto &controller = NetworkFilterController::shared();
  controller.resetForTesting();
  platform::FilterServicePaths paths;
  paths.stateDirectory = QString::fromLocal8Bit(state);
  paths.controlSocket = QString::fromLocal8Bit(qgetenv("VANTRY_NETNS_SOCKET"));
  paths.daemonUid = 0;
  const QStringList daemonArguments = QString::fromLocal8Bit(qgetenv("VANTRY_NETNS_DAEMON")).split(QLatin1Char('\n'));
  controller.setService(std::make_unique<platform::FilterServiceChildProcess>(paths, QStringLiteral(SIEVEGATE_BINARY),
                                                                              daemonArguments));
  auto &defaults = platform::UserDefaults::standard();
  defaults.set(QStringLiteral("networkFilter.rawProbeHost"), QStringLiteral("127.0.0.1"));
  defaults.set(QStringLiteral("networkFilter.rawProbePort"), qgetenv("VANTRY_NETNS_PROBE_PORT").toInt());

  // The clock stands still until the test lets the watchdog run.
  platform::Clock::setFixed(platform::Clock::now());
  QCoro::waitFor(controller.refresh());
  FilterBlockSet set;
  set.adultFilterEnabled = set.vpnFilterEnabled = false;
  set.customDomains = {QStringLiteral("blocked.example")};
  QCoro::waitFor(controller.enable(set));
  ASSERT_TRUE(vantry_test::runUntil([&] {
    return controller.runState.get() == FilterRunState::on && !controller.blockSetPendingForDaemon();
  })) << controller.lastError.get().value_or(QString()).toStdString();
  say(QStringLiteral("on"));
  for (const char *name : {"www.blocked.example", "open.example"})
    say(QStringLiteral("probe %1 %2").arg(QLatin1String(name), QLatin1String(probeName(QCoro::waitFor(controller.probeHost(QLatin1String(name)))))));

  std::string go;
  std::getline(std::cin, go);
  ASSERT_EQ(go, "go");
  // Ten clock seconds a real second: the grace and the pauses pass quickly, the
  // probes on the namespace's loopback still answer well within their time-outs.
  QTimer ticker;
  ticker.callOnTimeout([] { platform::Clock::advance(1); });
  ticker.start(100);
  ASSERT_TRUE(vantry_test::runUntil([&] { return controller.lastError.get().has_value(); }, 120000));
  ticker.stop();
  std::optional<platform::FilterServiceConfig> config;
  QString error;
  ASSERT_TRUE(controller.service().load(&config, &error));
  ASSERT_TRUE(config);
  ASSERT_TRUE(vantry_test::runUntil([&] { return controller.runState.get() == FilterRunState::disabled; }));
  say(QStringLiteral("state %1 enabled=%2 onDemand=%3 alerted=%4")
          .arg(rawValue(controller.runState.get()))
          .arg(config->enabled)
          .arg(config->onDemand)
          .arg(filterAppGroupDefaults()->contains(QLatin1String(FilterAppGroupKeys::kOffAlertedAt))));
  say(QStringLiteral("error ") + *controller.lastError.get());
  controller.resetForTesting();
  platform::Clock::useSystem();
}

class FilterControllerNamespace : public sievegate_test::NamespaceDaemon {
 protected:
  // The next line the controller's side said ("@@ " lines only).
  QString nextLine(QProcess &child) {
    for (;;) {
      while (!child.canReadLine())
        if (!child.waitForReadyRead(120000)) return {};
      const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
      if (line.startsWith(QLatin1String("@@ "))) return line.mid(3);
    }
  }
  QString digInside(const QString &name) {
    QString out;
    runInside({QStringLiteral("dig"), QStringLiteral("+tries=1"), QStringLiteral("+time=3"), QStringLiteral("@10.13.37.1"), name},
              &out);
    return out;
  }
};

TEST_F(FilterControllerNamespace, ProbesGoThroughTheDaemonAndADeadUpstreamFailsOpen) {
  const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
  const QByteArray original = "nameserver 192.0.2.53\n";
  {
    QFile f(resolvConf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(original);
    QFile owner(dir_.filePath(QStringLiteral("owner")));
    ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
    owner.write("0");
  }
  // What activation leaves: the flag folder in the daemon's state folder.
  ASSERT_TRUE(QDir().mkpath(state_ + QStringLiteral("/app")));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VANTRY_NETNS_STATE"), state_);
  env.insert(QStringLiteral("VANTRY_NETNS_SOCKET"), dir_.filePath(QStringLiteral("control.sock")));
  env.insert(QStringLiteral("VANTRY_NETNS_DAEMON"),
             (daemonArguments() + QStringList{QStringLiteral("--resolver"), QStringLiteral("resolvconf"),
                                              QStringLiteral("--resolv-conf"), QStringLiteral("/etc/resolv.conf")})
                 .join(QLatin1Char('\n')));
  env.insert(QStringLiteral("VANTRY_NETNS_PROBE_PORT"), QString::number(probeTarget_->port()));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Our own resolv.conf in a private mount namespace: the host's is never touched.
  child.start(QStringLiteral("ip"),
              {QStringLiteral("netns"), QStringLiteral("exec"), netns_, QStringLiteral("unshare"), QStringLiteral("-m"),
               QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount --bind \"$0\" /etc/resolv.conf && exec \"$@\""), resolvConf,
               QCoreApplication::applicationFilePath(),
               QStringLiteral("--gtest_filter=FilterControllerInNamespace.ControllerSide")});
  ASSERT_TRUE(child.waitForStarted());

  ASSERT_EQ(nextLine(child), QStringLiteral("on"));
  EXPECT_EQ(nextLine(child), QStringLiteral("probe www.blocked.example blocked"));
  EXPECT_EQ(nextLine(child), QStringLiteral("probe open.example resolved"));
  {
    QFile f(resolvConf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("10.13.37.1"));
  }
  const QString blocked = digInside(QStringLiteral("www.blocked.example"));
  EXPECT_TRUE(blocked.contains(QLatin1String("NXDOMAIN"))) << blocked.toStdString();
  const QString open = digInside(QStringLiteral("open.example"));
  EXPECT_TRUE(open.contains(QLatin1String("192.0.2.7"))) << open.toStdString();

  upstream_.reset();
  child.write("go\n");
  const QString state = nextLine(child);
  EXPECT_EQ(state, QStringLiteral("state disabled enabled=1 onDemand=0 alerted=1"));
  const QString error = nextLine(child);
  EXPECT_TRUE(error.startsWith(QLatin1String("error The filter stopped answering DNS"))) << error.toStdString();
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0);
  QFile f(resolvConf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), original);
}

}  // namespace
}  // namespace vantry::testing
