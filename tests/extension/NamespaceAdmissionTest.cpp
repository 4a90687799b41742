// The forwarder's door inside a network namespace, against a flood that
// spreads itself over what the door used to count: hundreds of source
// ports, and names each in a domain and top-level zone of their own.
#include "NamespaceDaemon.h"

#include <QFile>
#include <QStandardPaths>

#include <poll.h>
#include <pwd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace sievegate_test {
namespace namespace_admission_test {

// One local program (uid 4242) asks never-answered names, each in a domain
// and top-level zone of its own, from 256 ports: the door turns it away and
// none of another program's good names, in new domains and in a known one.
TEST_F(NamespaceDaemon, AFloodFromManyPortsOfOneProgramNeverTurnsOthersAway) {
  writeBlockSet({QStringLiteral("blocked.example")});
  upstream_->setSilentSuffix("silent");
  auto daemon = startDaemon({QStringLiteral("--max-in-flight"), QStringLiteral("64")});
  ASSERT_TRUE(daemon->started());
  ASSERT_EQ(rcodeFor("good.example"), 0);  // known from here on

  std::vector<int> ports;
  std::thread opener([&] {
    inside([&] {
      ::syscall(SYS_setfsuid, 4242);  // this thread only: its new sockets are uid 4242's
      for (int i = 0; i < 256; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        ::inet_pton(AF_INET, "10.13.37.1", &a.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) ports.push_back(fd);
        else ::close(fd);
      }
      ::syscall(SYS_setfsuid, 0);
    });
  });
  opener.join();
  ASSERT_EQ(ports.size(), 256u);

  std::atomic<long> sent{0};
  std::atomic<bool> done{false};
  std::thread flooder([&] {
    // 12,000 at 2,000 a second, each from the next port.
    auto next = std::chrono::steady_clock::now();
    for (long i = 0; i < 12000;) {
      for (int k = 0; k < 2; ++k, ++i) {
        const std::string n = std::to_string(i);
        const Bytes q = dnsQuery("n.d" + n + ".t" + n + "silent", {.id = std::uint16_t(i)});
        if (::send(ports[std::size_t(i) % ports.size()], q.data(), q.size(), MSG_DONTWAIT) > 0) ++sent;
      }
      next += std::chrono::milliseconds(1);
      std::this_thread::sleep_until(next);  // pacing of the load, not a wait for the daemon
    }
    done = true;
  });
  const Refusals before = admissionRefusals();
  const Probed p =
      probeGoodNames([&](const Probed &sofar) { return !done || sofar.asked[0] < 300 || sofar.asked[1] < 300; });
  const Refusals after = admissionRefusals();
  flooder.join();
  for (int fd : ports) ::close(fd);
  EXPECT_EQ(sent.load(), 12000);
  expectNotTurnedAway(p, before, after, "a flood from 256 ports of one program");
  stopCleanly(*daemon);
}

// An unprivileged account with at least `count` subordinate uids and gids,
// as Debian gives each account it makes; empty when there is none.
QString accountWithSubordinateIds(long count) {
  auto holders = [count](const char *path) {
    QStringList names;
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) return names;
    for (const QByteArray &line : f.readAll().split('\n')) {
      const QList<QByteArray> fields = line.trimmed().split(':');
      if (fields.size() == 3 && fields[2].toLong() >= count) names << QString::fromLocal8Bit(fields[0]);
    }
    return names;
  };
  const QStringList gids = holders("/etc/subgid");
  for (const QString &name : holders("/etc/subuid")) {
    const passwd *account = ::getpwnam(name.toLocal8Bit().constData());
    if (account && account->pw_uid != 0 && gids.contains(name)) return name;
  }
  return {};
}

// Root inside an account's user namespace (unshare --map-auto) is its first
// subordinate uid. The commands that run a flood there, as an account with
// at least `count` subordinate uids, and the daemon's view of /etc that says
// so; without such an account here, nobody gets a range, in a mount
// namespace of the flood's and the daemon's own over /etc/subuid and /etc/subgid.
struct SubordinateFlood {
  QStringList before, daemonEtc;
};

// The daemon with names under "silent" never answered and good.example
// known, and local programs' floods started against it.
class NamespaceFlood : public NamespaceDaemon {
 protected:
  // The daemon started (again for each row of a test: what a row's flood
  // leaves waiting until its time-out is no part of the next), seeing `etc`
  // (files of the test's folder) in place of /etc's, in a mount namespace of
  // its own, e.g. the accounts of a flood's uids. No core count is asked
  // for: the verdicts are the daemon's decisions, however slow the machine.
  void startForFloods(const QStringList &etc = {}) {
    if (daemon_) stopCleanly(*daemon_);
    daemon_.reset();
    writeBlockSet({QStringLiteral("blocked.example")});
    upstream_->setSilentSuffix("silent");
    daemon_ = startDaemon({}, etc.isEmpty() ? QStringList{} : bindingOverEtc(etc));
    ASSERT_TRUE(daemon_->started());
    ASSERT_EQ(rcodeFor("good.example"), 0);
  }
  // Runs the flood (`before` in front of it) at `rate` q/s; none of this
  // test's good names (uid 0, a socket each lookup) may be turned away
  // meanwhile, while the flood is.
  void expectServedDuring(const QStringList &flood, const QStringList &before, const QString &rate,
                          const std::string &what, const std::function<void()> &meanwhile = {}) {
    auto process = startFlood(flood + QStringList{QStringLiteral("--rate"), rate}, before);
    long sent = 0;
    Refusals was, now;
    const Probed p = probeDuringFlood(*process, sent, was, now, meanwhile);
    EXPECT_GT(sent, 0) << what << ": the flood did not send";
    expectNotTurnedAway(p, was, now, what + " at " + rate.toStdString() + " q/s");
  }
  void TearDown() override {
    if (daemon_) stopCleanly(*daemon_);
    NamespaceDaemon::TearDown();
  }
  // Commands to run a program with the files of the test's folder named
  // `etc` bound over /etc's, in a mount namespace of its own.
  QStringList bindingOverEtc(const QStringList &etc) const {
    QString mounts;
    for (const QString &file : etc) mounts += QStringLiteral("mount --bind \"$0/%1\" /etc/%1 && ").arg(file);
    return {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
            QStringLiteral("sh"), QStringLiteral("-c"), mounts + QStringLiteral("exec \"$@\""), dir_.path()};
  }
  // This machine's password file with an account for each uid from `first` on.
  void writeAccounts(unsigned first, int count) {
    QByteArray passwd = readFile(QStringLiteral("/etc/passwd"));
    for (int k = 0; k < count; ++k)
      passwd += QStringLiteral("flood%1:x:%1:%1::/nonexistent:/usr/sbin/nologin\n").arg(first + unsigned(k)).toLatin1();
    writeFile(dir_.filePath(QStringLiteral("passwd")), passwd);
  }
  SubordinateFlood asSubordinateUids(long count) {
    SubordinateFlood f;
    QString account = accountWithSubordinateIds(count);
    if (account.isEmpty()) {
      account = QStringLiteral("nobody");
      for (const char *file : {"subuid", "subgid"})
        writeFile(dir_.filePath(QLatin1String(file)), "nobody:300000:65536\n");
      f.before = bindingOverEtc({QStringLiteral("subuid"), QStringLiteral("subgid")});
      f.daemonEtc = {QStringLiteral("subuid")};
    }
    const passwd *pw = ::getpwnam(account.toLocal8Bit().constData());
    EXPECT_NE(pw, nullptr);
    if (!pw) return f;
    f.before << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(pw->pw_uid)
             << QStringLiteral("--regid=%1").arg(pw->pw_gid) << QStringLiteral("--clear-groups")
             << QStringLiteral("unshare") << QStringLiteral("--user") << QStringLiteral("--map-auto")
             << QStringLiteral("--setuid") << QStringLiteral("0") << QStringLiteral("--setgid") << QStringLiteral("0")
             << QStringLiteral("--");
    return f;
  }
  std::unique_ptr<DaemonProcess> daemon_;
};

// A program whose sockets the kernel can no longer tell (each datagram from
// a socket closed right after it was sent) gets the share of one sender: at
// 10,000 and 20,000 a second the daemon keeps its core and another uid's
// good names are answered, in known and new domains (the lookups' own
// sockets take the ports the flood frees).
TEST_F(NamespaceFlood, AFloodFromSocketsAlreadyClosedTakesNoMoreThanOneSendersShare) {
  for (const char *rate : {"10000", "20000"}) {
    startForFloods();
    expectServedDuring({QStringLiteral("fresh")}, asUid(4242), QLatin1String(rate), "a flood from closed sockets");
  }
}

// A program of the test's own uid floods from one socket (and from eight):
// another program of the same uid (this test's lookups) still has its new
// names answered.
TEST_F(NamespaceFlood, AFloodingProgramLeavesTheSameUidsOtherProgramsTheirLookups) {
  struct Row {
    const char *ports, *rate;
  };
  for (const Row row : {Row{"1", "200"}, Row{"1", "2000"}, Row{"1", "20000"}, Row{"8", "20000"}}) {
    startForFloods();
    expectServedDuring({QStringLiteral("ports"), QStringLiteral("--ports"), QLatin1String(row.ports)}, {},
                       QLatin1String(row.rate), std::string("a flood of the same uid from ") + row.ports + " socket(s)");
  }
}

// A flood spread over 64 uids of 16 ports each, each uid an account of its
// own (never-answered names, each in a domain and top-level zone of its own,
// 20,000 a second): another uid's good names are answered, in known and new domains.
TEST_F(NamespaceFlood, AFloodSpreadOverManyUidsNeverTurnsAnotherUidAway) {
  writeAccounts(6000, 64);
  startForFloods({QStringLiteral("passwd")});
  expectServedDuring({QStringLiteral("ports"), QStringLiteral("--ports"), QStringLiteral("16"), QStringLiteral("--uids"),
                      QStringLiteral("64"), QStringLiteral("--first-uid"), QStringLiteral("6000")},
                     {}, QStringLiteral("20000"), "a flood from 64 uids × 16 ports");
}

// The same flood while this uid has a lookup or two nobody answers waiting
// all along (a program's names in a zone whose servers are gone, a new one
// every 3 s, each waiting out the daemon's 4 s): its other programs' new
// names are still answered. The flood's
// owners keep the free slots right at the line they are held at, which once
// held back every owner with a single query waiting.
TEST_F(NamespaceFlood, AUidWithALookupNobodyAnswersKeepsItsLookupsDuringASpreadFlood) {
  writeAccounts(6000, 64);
  startForFloods({QStringLiteral("passwd")});
  const int waiting = clientSocket();
  int asked = 0;
  std::chrono::steady_clock::time_point last{};
  expectServedDuring({QStringLiteral("ports"), QStringLiteral("--ports"), QStringLiteral("16"), QStringLiteral("--uids"),
                      QStringLiteral("64"), QStringLiteral("--first-uid"), QStringLiteral("6000")},
                     {}, QStringLiteral("20000"), "a flood from 64 uids × 16 ports, a lookup of ours waiting", [&] {
                       const auto now = std::chrono::steady_clock::now();
                       if (now - last < std::chrono::seconds(3)) return;
                       last = now;
                       const Bytes q = dnsQuery("w.gone" + std::to_string(asked++) + ".silent");
                       ::send(waiting, q.data(), q.size(), MSG_DONTWAIT);
                     });
  ::close(waiting);
  EXPECT_GE(asked, 2);
}

// Floods spread over 300 accounts (4 ports each, 20,000 a second in all),
// evenly and with 10 of them asking 30 times as often as the rest, while
// this uid has one lookup nobody answers waiting all along (the next sent
// once the last got its SERVFAIL): its other programs' new names are
// still answered. Each flooding account holds about as little as it does,
// which once held it at their line.
TEST_F(NamespaceFlood, AUidWithALookupNobodyAnswersKeepsItsLookupsAmongHundredsOfFloodingAccounts) {
  writeAccounts(6000, 300);
  const QStringList spread{QStringLiteral("ports"), QStringLiteral("--ports"), QStringLiteral("4"), QStringLiteral("--uids"),
                           QStringLiteral("300"), QStringLiteral("--first-uid"), QStringLiteral("6000")};
  struct Row {
    QStringList uneven;
    const char *what;
  };
  for (const Row &row : {Row{{}, "a flood from 300 accounts x 4 ports"},
                         Row{{QStringLiteral("--heavy"), QStringLiteral("10"), QStringLiteral("--weight"), QStringLiteral("30")},
                             "a flood from 300 accounts, 10 of them at 30 times the others' rate"}}) {
    startForFloods({QStringLiteral("passwd")});
    const int waiting = clientSocket();
    const std::string waitingSender = senderOf(waiting);
    ASSERT_FALSE(waitingSender.empty());
    // A datagram a starved machine lost is asked again once it is well past
    // the daemon's time-out.
    int asked = 0, ended = 0;
    bool out = false;
    std::chrono::steady_clock::time_point sentAt{};
    auto ends = [&](int timeoutMs) {
      pollfd ready{waiting, POLLIN, 0};
      std::uint8_t reply[512];
      if (::poll(&ready, 1, timeoutMs) != 1 || ::recv(waiting, reply, sizeof reply, MSG_DONTWAIT) <= 0) return false;
      ++ended;
      return true;
    };
    const Refusals before = admissionRefusals();
    expectServedDuring(spread + row.uneven, {}, QStringLiteral("20000"), std::string(row.what) + ", a lookup of ours waiting",
                       [&] {
                         if (out && !ends(0) && std::chrono::steady_clock::now() - sentAt < std::chrono::seconds(12))
                           return;
                         const Bytes q = dnsQuery("w.gone" + std::to_string(asked++) + ".silent");
                         out = ::send(waiting, q.data(), q.size(), MSG_DONTWAIT) > 0;
                         sentAt = std::chrono::steady_clock::now();
                       });
    // One at least reached the daemon and waited out its time-out (none was
    // turned away: each waited so, the next sent once it ended).
    while (out && ended == 0 && ends(30000)) {
    }
    EXPECT_GT(ended, 0) << row.what << ": no lookup nobody answers got its SERVFAIL";
    ::close(waiting);
    const Refusals after = admissionRefusals();
    const std::string key = "uid " + std::to_string(::geteuid()) + " " + waitingSender;
    EXPECT_EQ(after.count(key) ? after.at(key) : 0, before.count(key) ? before.at(key) : 0)
        << row.what << ": the lookup nobody answers was turned away";
  }
}

// One unprivileged account alone spreads the flood over 64 of its
// subordinate uids, a process each: another uid is still answered.
TEST_F(NamespaceFlood, OneAccountsSubordinateUidsTurnNobodyAway) {
  if (QStandardPaths::findExecutable(QStringLiteral("newuidmap")).isEmpty()) GTEST_SKIP() << "needs uidmap";
  const SubordinateFlood f = asSubordinateUids(65);
  startForFloods(f.daemonEtc);
  expectServedDuring({QStringLiteral("ports"), QStringLiteral("--ports"), QStringLiteral("16"), QStringLiteral("--uids"),
                      QStringLiteral("64"), QStringLiteral("--first-uid"), QStringLiteral("1")},
                     f.before, QStringLiteral("20000"), "a flood from 64 subordinate uids of one account");
}

// One process of one account makes a socket for each of 1,000 of its
// subordinate uids and floods from them, slowly and fast: they are that
// account, one sender, and another account's lookups are never turned away.
TEST_F(NamespaceFlood, AThousandSubordinateUidsOfOneAccountTakeOneSendersShare) {
  if (QStandardPaths::findExecutable(QStringLiteral("newuidmap")).isEmpty()) GTEST_SKIP() << "needs uidmap";
  const SubordinateFlood f = asSubordinateUids(1001);
  for (const char *rate : {"2000", "20000"}) {
    startForFloods(f.daemonEtc);
    expectServedDuring({QStringLiteral("ports"), QStringLiteral("--ports"), QStringLiteral("1"),
                        QStringLiteral("--socket-uids"), QStringLiteral("1000"), QStringLiteral("--first-uid"),
                        QStringLiteral("1")},
                       f.before, QLatin1String(rate), "a flood from 1,000 subordinate uids of one account");
  }
}

}  // namespace namespace_admission_test
}  // namespace sievegate_test
