// Root only: the filter controller inside a network namespace the test
// creates. The outer half starts this test binary again under
// `ip netns exec`, in a private mount namespace with a resolv.conf of the
// test's own bound over /etc/resolv.conf (the host's is never touched); the
// inner half turns the filter on through the daemon the outer half runs and
// reports what it sees as "@@ " lines.
#pragma once

#include "Filter/NetworkFilterController.h"

#include "../../extension/NamespaceDaemon.h"

#include "platform/core/Async.h"
#include "platform/system/FilterServiceChildProcess.h"
#include "support/DaemonEnforces.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace vantry::testing {

inline void sayToOuterHalf(const QString &line) { std::cout << "@@ " << line.toStdString() << std::endl; }

// Inner half: whether the outer half started this run.
inline bool insideTestNamespace() { return !qgetenv("VANTRY_NETNS_STATE").isEmpty(); }

// Inner half: the controller runs the outer half's daemon with the clock
// standing still (the watchdog waits until a test moves it) and turns the
// filter on with "blocked.example" blocked.
inline void turnFilterOnInNamespace(NetworkFilterController &controller) {
  controller.resetForTesting();
  platform::FilterServicePaths paths;
  paths.stateDirectory = QString::fromLocal8Bit(qgetenv("VANTRY_NETNS_STATE"));
  paths.controlSocket = QString::fromLocal8Bit(qgetenv("VANTRY_NETNS_SOCKET"));
  paths.daemonUid = 0;
  const QStringList daemonArguments = QString::fromLocal8Bit(qgetenv("VANTRY_NETNS_DAEMON")).split(QLatin1Char('\n'));
  controller.setService(std::make_unique<platform::FilterServiceChildProcess>(paths, QStringLiteral(SIEVEGATE_BINARY),
                                                                              daemonArguments));
  platform::Clock::setFixed(platform::Clock::now());
  QCoro::waitFor(controller.refresh());
  FilterBlockSet set;
  set.adultFilterEnabled = set.vpnFilterEnabled = false;
  set.customDomains = {QStringLiteral("blocked.example")};
  QCoro::waitFor(controller.enable(set));
  ASSERT_TRUE(vantry_test::runUntil([&] {
    return controller.runState.get() == FilterRunState::on && !controller.blockSetPendingForDaemon();
  })) << controller.lastError.get().value_or(QString()).toStdString();
  ASSERT_TRUE(vantry_test::daemonEnforcesSavedSet(controller));
}

// Outer half.
class ControllerInNamespace : public sievegate_test::NamespaceDaemon {
 protected:
  QString resolvConf() const { return dir_.filePath(QStringLiteral("resolv.conf")); }

  // Writes the namespace's resolv.conf and what activation leaves (the
  // owner file and the flag folder), then starts the inner half.
  void startInnerHalf(QProcess &child, const QByteArray &resolvConfText, const QString &gtestFilter,
                      const QProcessEnvironment &extra = {}) {
    {
      QFile f(resolvConf());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(resolvConfText);
      QFile owner(dir_.filePath(QStringLiteral("owner")));
      ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
      owner.write("0");
    }
    ASSERT_TRUE(QDir().mkpath(state_ + QStringLiteral("/app")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert(QStringLiteral("VANTRY_NETNS_STATE"), state_);
    env.insert(QStringLiteral("VANTRY_NETNS_SOCKET"), dir_.filePath(QStringLiteral("control.sock")));
    env.insert(QStringLiteral("VANTRY_NETNS_DAEMON"),
               (daemonArguments() + QStringList{QStringLiteral("--resolver"), QStringLiteral("resolvconf"),
                                                QStringLiteral("--resolv-conf"), QStringLiteral("/etc/resolv.conf")})
                   .join(QLatin1Char('\n')));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral("ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), netns_, QStringLiteral("unshare"), QStringLiteral("-m"),
                 QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind \"$0\" /etc/resolv.conf && exec \"$@\""), resolvConf(),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + gtestFilter});
    ASSERT_TRUE(child.waitForStarted());
  }

  // The inner half's next "@@ " line; empty when it went quiet for two minutes.
  static QString innerSays(QProcess &child) {
    for (;;) {
      while (!child.canReadLine())
        if (!child.waitForReadyRead(120000)) return {};
      const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
      if (line.startsWith(QLatin1String("@@ "))) return line.mid(3);
    }
  }
};

}  // namespace vantry::testing
