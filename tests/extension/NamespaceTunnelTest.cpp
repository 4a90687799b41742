// The daemon on a real TUN device, inside a network namespace this test
// creates (never on the host: it would take over the machine's DNS), with a
// fake upstream on the namespace's loopback: dig at the tunnel's DNS address
// gets NXDOMAIN for a blocked name and the upstream's answer for another, over
// UDP and over TCP.
// Needs root and `ip netns`; skipped cleanly otherwise.
#include "NamespaceDaemon.h"
#include "support/DaemonProcess.h"
#include "support/FakeUpstream.h"

#include "FilterBlockSet.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace sievegate_test {
namespace namespace_tunnel_test {

int run(const QString &program, const QStringList &arguments, QString *output = nullptr) {
  return NamespaceDaemon::run(program, arguments, output);
}

// Removes the namespace whatever happens in the test.
struct NetnsGuard {
  QString name;
  ~NetnsGuard() { run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), name}); }
};

TEST(NamespaceTunnel, DigThroughARealTunnelGetsNxdomainForABlockedName) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("dig")).isEmpty())
    GTEST_SKIP() << "needs ip and dig";
  const QString name = QStringLiteral("sgtest%1").arg(::getpid());
  if (run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), name}) != 0)
    GTEST_SKIP() << "ip netns is not available here";
  NetnsGuard guard{name};
  const QStringList inNamespace = {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), name};
  ASSERT_EQ(run(QStringLiteral("ip"), inNamespace.mid(1) + QStringList{QStringLiteral("ip"), QStringLiteral("link"),
                                                                          QStringLiteral("set"), QStringLiteral("lo"),
                                                                          QStringLiteral("up")}),
            0);

  // The fake upstream's socket is made inside the namespace (this thread
  // enters it for a moment).
  std::unique_ptr<FakeUpstream> upstream;
  {
    const int original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(QFile::encodeName(QStringLiteral("/var/run/netns/") + name).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(original, 0);
    ASSERT_GE(target, 0);
    ASSERT_EQ(::setns(target, CLONE_NEWNET), 0);
    upstream = std::make_unique<FakeUpstream>("127.0.0.1");
    ASSERT_EQ(::setns(original, CLONE_NEWNET), 0);
    ::close(original);
    ::close(target);
  }
  ASSERT_TRUE(upstream->isOpen());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString state = dir.filePath(QStringLiteral("state"));
  QDir().mkpath(state + QStringLiteral("/provider-configuration"));
  {
    vantry::FilterBlockSet set;
    set.customDomains = {QStringLiteral("blocked.example")};
    QFile f(state + QStringLiteral("/provider-configuration/blockSet"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(set.encode());
  }
  DaemonProcess daemon({QStringLiteral("--foreground"), QStringLiteral("--tun-name"), QStringLiteral("sgtest0"),
                        QStringLiteral("--resolver"), QStringLiteral("none"), QStringLiteral("--state-dir"), state,
                        QStringLiteral("--control-socket"), dir.filePath(QStringLiteral("control.sock")),
                        QStringLiteral("--owner-file"), dir.filePath(QStringLiteral("owner")), QStringLiteral("--upstream"),
                        QStringLiteral("127.0.0.1"), QStringLiteral("--upstream-port"), QString::number(upstream->port())},
                       -1, inNamespace);
  ASSERT_TRUE(daemon.waitReady());

  auto dig = [&](const QStringList &arguments) {
    QString out;
    run(QStringLiteral("ip"), inNamespace.mid(1) + QStringList{QStringLiteral("dig")} + arguments +
                                  QStringList{QStringLiteral("+time=3"), QStringLiteral("+tries=1")},
        &out);
    return out;
  };
  const QString blocked = dig({QStringLiteral("@10.13.37.1"), QStringLiteral("www.blocked.example")});
  EXPECT_TRUE(blocked.contains(QStringLiteral("status: NXDOMAIN"))) << blocked.toStdString();
  const QString other = dig({QStringLiteral("@10.13.37.1"), QStringLiteral("other.example")});
  EXPECT_TRUE(other.contains(QStringLiteral("status: NOERROR"))) << other.toStdString();
  EXPECT_TRUE(other.contains(QStringLiteral("192.0.2.7"))) << other.toStdString();
  const QString six = dig({QStringLiteral("@fd00:13:37::1"), QStringLiteral("AAAA"), QStringLiteral("blocked.example")});
  EXPECT_TRUE(six.contains(QStringLiteral("status: NXDOMAIN"))) << six.toStdString();
  EXPECT_GE(upstream->queries(), 1);

  // DNS over TCP: the same decision, and answers too large for a datagram.
  const QString tcpBlocked = dig({QStringLiteral("+tcp"), QStringLiteral("@10.13.37.1"), QStringLiteral("www.blocked.example")});
  EXPECT_TRUE(tcpBlocked.contains(QStringLiteral("status: NXDOMAIN"))) << tcpBlocked.toStdString();
  const QString tcpSix = dig({QStringLiteral("+tcp"), QStringLiteral("@fd00:13:37::1"), QStringLiteral("AAAA"),
                              QStringLiteral("blocked.example")});
  EXPECT_TRUE(tcpSix.contains(QStringLiteral("status: NXDOMAIN"))) << tcpSix.toStdString();
  upstream->setLongTxt("long.example", 6000);
  const QString large =
      dig({QStringLiteral("+tcp"), QStringLiteral("@10.13.37.1"), QStringLiteral("TXT"), QStringLiteral("long.example")});
  EXPECT_TRUE(large.contains(QStringLiteral("status: NOERROR"))) << large.toStdString();
  EXPECT_TRUE(large.contains(QStringLiteral("MSG SIZE  rcvd: 6066"))) << large.toStdString();
  EXPECT_EQ(upstream->tcpQueries(), 1);

  daemon.signal(SIGTERM);
  EXPECT_EQ(daemon.waitExit(), std::optional<int>(0));
  // The routing rule goes with the daemon.
  QString rules;
  run(QStringLiteral("ip"), inNamespace.mid(1) + QStringList{QStringLiteral("ip"), QStringLiteral("rule")}, &rules);
  EXPECT_FALSE(rules.contains(QStringLiteral("lookup 5347"))) << rules.toStdString();
}

}  // namespace namespace_tunnel_test
}  // namespace sievegate_test
