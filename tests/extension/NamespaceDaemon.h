// The daemon on a real TUN device inside a network namespace the test creates
// (never on the host: it would take over the machine's DNS), with a fake
// upstream and a reachable probe target on the namespace's loopback, and UDP
// clients of the tunnel's DNS address. Needs root, `ip` and `dig`; skipped
// cleanly otherwise.
#pragma once

#include "support/DaemonProcess.h"
#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>

namespace sievegate_test {

// The daemon's count of lookups it turned away for want of a slot, by
// sender as it names them (see UpstreamForwarder::refusals).
using Refusals = std::map<std::string, long>;

// Good names asked during a flood: of new domains [0] and a known one [1].
struct Probed {
  int asked[2] = {0, 0}, answered[2] = {0, 0}, servfail[2] = {0, 0}, unanswered[2] = {0, 0};
  std::string firstCodes[2];  // the first replies that were no NOERROR (-1: none)
  // The senders the daemon may have counted the lookups' refusals under: each
  // socket's address and port, alone and with its owner.
  std::set<std::string> senders;
};
// What the daemon decided while the probe asked: none of the probe's lookups
// turned away at the door, while the flood's senders were (so the door was
// full all along), with enough asked to tell. SERVFAILs beside those are an
// upstream's time-outs on a busy machine, which no verdict counts.
void expectNotTurnedAway(const Probed &p, const Refusals &before, const Refusals &after, const std::string &during);
// Refusals of the probe's senders, and of everyone else, between two counts.
long refusedOf(const Probed &p, const Refusals &before, const Refusals &after);
long refusedOfOthers(const Probed &p, const Refusals &before, const Refusals &after);

class NamespaceDaemon : public ::testing::Test {
 public:
  // Runs a program; its exit code, -1 when it did not end within 20 s.
  static int run(const QString &program, const QStringList &arguments, QString *output = nullptr);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a command inside the namespace.
  int runInside(const QStringList &command, QString *output = nullptr);
  // Runs work with this thread inside the namespace (sockets made there stay there).
  void inside(const std::function<void()> &work);

  // The daemon's arguments for this namespace, the upstream and the state folder.
  QStringList daemonArguments() const;
  // Starts the daemon (with `before` in front of it, e.g. prlimit) and waits for READY=1.
  std::unique_ptr<DaemonProcess> startDaemon(const QStringList &extra = {}, const QStringList &before = {});
  void writeBlockSet(const std::vector<QString> &blocked);

  // A UDP socket inside the namespace, connected to the tunnel's DNS address.
  int clientSocket();
  // A client socket as the daemon names a sender: its address and port (empty when it has none).
  static std::string senderOf(int fd);
  // Sends the query and waits up to the time-out for the reply with its ID.
  static std::optional<Bytes> ask(int fd, const Bytes &query, int timeoutMs = 3000);
  // As a stub resolver asks: sent again after each second without a reply.
  // By default it keeps asking for half a minute: a slow machine answers late,
  // and a late answer to an earlier send is taken as well.
  static std::optional<Bytes> askWithRetries(int fd, const Bytes &query, int attempts = 30);
  // A TCP connection from inside the namespace to the tunnel's DNS address; -1 when it did not open in 10 s.
  int tcpClient();
  // The same from a thread already inside the namespace, waiting up to the time-out.
  static int tcpConnectHere(int timeoutSeconds);
  static bool sendFramed(int fd, const Bytes &query);
  // One whole framed reply within the time-out (0: only what is here already).
  static std::optional<Bytes> readFramed(int fd, int timeoutMs);
  // One framed query on a fresh connection, its reply (empty when none came within 10 s).
  Bytes askOverTcp(const Bytes &query);
  // The rcode a fresh client gets for the name (-1: no reply).
  int rcodeFor(const std::string &name);
  // A local program's flood (tests/extension/helpers/LocalFlood.cpp) inside
  // the namespace, with `before` in front of it (setpriv, unshare); once it
  // says it sends. finishFlood stops it and gives how many it sent (-1: it failed).
  std::unique_ptr<QProcess> startFlood(const QStringList &arguments, const QStringList &before);
  // `resets`: with a tcp flood of one process, the connections the daemon reset.
  static long finishFlood(QProcess &flood, long *resets = nullptr);
  // setpriv's arguments that run a program as uid (and gid) `uid` without groups.
  static QStringList asUid(unsigned uid);
  // Good names asked while `going` (given the count so far) holds, a fresh client each, one of a new
  // domain then the known "good.example" in turn: how each kind was answered
  // within 2 s (asked once), and the senders it asked as.
  Probed probeGoodNames(const std::function<bool(const Probed &)> &going);
  // The daemon's refusal counts now, read over the control socket.
  Refusals admissionRefusals();
  // Good names probed during the flood, `meanwhile` run before each, until
  // 300 of each kind are asked over at least 4 s and the daemon has turned
  // some of the flood away meanwhile (at most 2 minutes); then the flood is
  // stopped: how many it sent, and the refusal counts before and after.
  Probed probeDuringFlood(QProcess &flood, long &sent, Refusals &before, Refusals &after,
                          const std::function<void()> &meanwhile = {});
  // SIGTERM, and the daemon must end cleanly.
  static void stopCleanly(DaemonProcess &daemon);
  // The rules and the routing table the daemon manages, as `ip` prints them.
  QString rulesAndRoutes();
  // The file with these bytes (a resolver file of the test's own).
  static void writeFile(const QString &path, const QByteArray &bytes);
  static QByteArray readFile(const QString &path);
  // Waits (on inotify, up to the time-out) until the file holds the text.
  static bool waitForFileContaining(const QString &path, const QByteArray &text, int timeoutMs = 30000);

  QString netns_;
  bool ready_ = false;
  QTemporaryDir dir_;
  QString state_;
  std::unique_ptr<FakeUpstream> upstream_;
  std::unique_ptr<TcpListener> probeTarget_;
};

}  // namespace sievegate_test
