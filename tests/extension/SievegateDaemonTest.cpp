// The sievegate program itself, without privileges: its packet flow is one
// end of a socketpair, its upstream a fake on the loopback; queries, the
// control socket (provider configuration kept byte for byte), and an orderly
// stop on SIGTERM with its evidence.
#include "support/ControlTestClient.h"
#include "support/DaemonProcess.h"
#include "ProviderConfigurationStore.h"
#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"

#include "FilterBlockSet.h"
#include "FilterDiagSnapshot.h"
#include "FilterEnforcedLists.h"
#include "FilterUptimeEvent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sievegate_test {
namespace sievegate_daemon_test {

using namespace vantry;

std::optional<Bytes> receiveOn(int fd, int timeoutMs = 30000) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  Bytes buffer(65536);
  const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
  if (n <= 0) return std::nullopt;
  buffer.resize(std::size_t(n));
  return buffer;
}

QByteArray blockSetBytes(const std::vector<QString> &blocked) {
  FilterBlockSet set;
  set.customDomains = blocked;
  return set.encode();
}

TEST(SievegateProgram, RunsWholeOnASocketpairAndStopsCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString state = dir.filePath(QStringLiteral("state"));
  const QString socket = dir.filePath(QStringLiteral("run/control.sock"));
  const QString owner = dir.filePath(QStringLiteral("owner"));
  QDir().mkpath(state + QStringLiteral("/provider-configuration"));
  {
    QFile f(state + QStringLiteral("/provider-configuration/blockSet"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(blockSetBytes({QStringLiteral("blocked.example")}));
  }
  {
    QFile f(owner);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(::geteuid()));
  }
  FakeUpstream upstream;
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  DaemonProcess daemon({QStringLiteral("--foreground"), QStringLiteral("--packet-fd"), QStringLiteral("3"),
                        QStringLiteral("--state-dir"), state, QStringLiteral("--control-socket"), socket,
                        QStringLiteral("--owner-file"), owner, QStringLiteral("--upstream"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--upstream-port"), QString::number(upstream.port()), QStringLiteral("--resolver"),
                        QStringLiteral("none")},
                       fds[1]);
  ::close(fds[1]);
  ASSERT_TRUE(daemon.started());
  ASSERT_TRUE(daemon.waitReady());

  const Bytes blocked = queryPacket("www.blocked.example");
  ::send(fds[0], blocked.data(), blocked.size(), 0);
  auto reply = receiveOn(fds[0]);
  ASSERT_TRUE(reply);
  EXPECT_EQ(rcodeOf(*reply), 3);
  const Bytes open = queryPacket("open.example");
  ::send(fds[0], open.data(), open.size(), 0);
  reply = receiveOn(fds[0]);
  ASSERT_TRUE(reply);
  EXPECT_EQ(answerAddresses(*reply), std::vector<std::string>{"192.0.2.7"});

  ControlTestClient client(socket);
  ASSERT_TRUE(client.isConnected());
  const auto diag = client.request("{\"command\":\"getDiag\"}");
  ASSERT_TRUE(diag);
  const auto snapshot = FilterDiagSnapshot::decode(*diag);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->totalPackets, 2);
  EXPECT_EQ(snapshot->configSource, QStringLiteral("providerConfig"));

  // The app saves a new provider configuration: kept byte for byte.
  const QByteArray next = blockSetBytes({QStringLiteral("next.example")});
  QJsonObject configuration{{QStringLiteral("blockSet"), QString::fromLatin1(next.toBase64())}};
  const auto saved = client.request(
      QJsonDocument(QJsonObject{{QStringLiteral("providerConfiguration"), configuration}}).toJson(QJsonDocument::Compact));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(FilterDiagSnapshot::decode(*saved));
  // One file, root's alone, replaces the older two-file form.
  const ProviderConfigurationStore::ReadResult kept = ProviderConfigurationStore(state).read();
  ASSERT_EQ(kept.status, ProviderConfigurationStore::ReadResult::Status::read);
  EXPECT_EQ(kept.contents.blockSet, std::optional<QByteArray>(next));
  EXPECT_FALSE(kept.contents.enforcedLists);
  EXPECT_EQ(QFileInfo(state + QStringLiteral("/provider-configuration.bin")).permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  EXPECT_FALSE(QFile::exists(state + QStringLiteral("/provider-configuration")));

  // A whole configuration (block set and lists) goes in force from the bytes
  // received, beside the write, and once: the load after the write finds it
  // in force. The next one is taken after that load, so its line comes second.
  const auto saveWhole = [&](const QString &name) {
    FilterEnforcedLists::Snapshot lists;
    lists.blocked = {name};
    const QByteArray set = blockSetBytes({name});
    const QJsonObject whole{{QStringLiteral("blockSet"), QString::fromLatin1(set.toBase64())},
                            {QStringLiteral("enforcedLists"), QString::fromLatin1(lists.encode().toBase64())}};
    EXPECT_TRUE(client.request(
        QJsonDocument(QJsonObject{{QStringLiteral("providerConfiguration"), whole}}).toJson(QJsonDocument::Compact)));
    const Bytes query = queryPacket(name.toStdString());
    QElapsedTimer waited;
    waited.start();
    int rcode = -1;
    while (rcode != 3 && waited.elapsed() < 60000) {
      ::send(fds[0], query.data(), query.size(), 0);
      const auto answer = receiveOn(fds[0]);
      rcode = answer ? rcodeOf(*answer) : -1;
      if (rcode != 3) QThread::msleep(10);
    }
    EXPECT_EQ(rcode, 3) << name.toStdString();
    const ProviderConfigurationStore::ReadResult stored = ProviderConfigurationStore(state).read();
    EXPECT_EQ(stored.contents.blockSet, std::optional<QByteArray>(set));
    EXPECT_EQ(stored.contents.enforcedLists, std::optional<QByteArray>(lists.encode()));
  };
  saveWhole(QStringLiteral("whole.example"));
  saveWhole(QStringLiteral("third.example"));
  // A load logs its line once it has run, which may be after the name is
  // already refused: the log is read again until the second line is there.
  const auto loadLines = [&] {
    const auto diag = FilterDiagSnapshot::decode(client.request("{\"command\":\"getDiag\"}").value_or(QByteArray()));
    if (!diag || !diag->providerLog) return -1;
    return int(std::count_if(diag->providerLog->begin(), diag->providerLog->end(), [](const QString &line) {
      return line.contains(QStringLiteral("config loaded from providerConfig+lists"));
    }));
  };
  QElapsedTimer waited;
  waited.start();
  int loads = loadLines();
  while (loads >= 0 && loads < 2 && waited.elapsed() < 60000) {
    QThread::msleep(10);
    loads = loadLines();
  }
  EXPECT_EQ(loads, 2);

  daemon.signal(SIGTERM);
  EXPECT_EQ(daemon.waitExit(), std::optional<int>(0));
  EXPECT_FALSE(QFile::exists(socket));
  QFile uptime(state + QStringLiteral("/uptime_events.jsonl"));
  ASSERT_TRUE(uptime.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = uptime.readAll().split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(FilterUptimeEvent::fromUptimeLine(lines[0])->kind, FilterEventKind::tunnelStarted);
  const auto stopped = FilterUptimeEvent::fromUptimeLine(lines[1]);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->stopReason, FilterStopReason::userDisabled);
  EXPECT_EQ(QFile::permissions(state + QStringLiteral("/power_events.json")) & 0x0777, QFile::Permissions(0x0644) & 0x0777);
  ::close(fds[0]);
}

TEST(SievegateProgram, ABadCommandLineIsRefused) {
  DaemonProcess daemon({QStringLiteral("--resolver"), QStringLiteral("sometimes")});
  EXPECT_EQ(daemon.waitExit(), std::optional<int>(2));
}

}  // namespace sievegate_daemon_test
}  // namespace sievegate_test
