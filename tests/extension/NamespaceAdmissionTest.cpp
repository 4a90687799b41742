// The forwarder's door inside a network namespace, against a flood that
// spreads itself over what the door used to count: hundreds of source
// ports, and names each in a domain and top-level zone of their own.
#include "NamespaceDaemon.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <set>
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

// One account's burst with nobody else asking: new names under 97 domains,
// 500 outstanding from 16 sockets (as a load tester keeps them), 20,000 in
// all. What is past its share waits for a slot: the daemon turns none away.
TEST_F(NamespaceDaemon, ABurstFromOneAccountAloneIsNeverTurnedAway) {
  writeBlockSet({QStringLiteral("blocked.example")});
  auto daemon = startDaemon();
  ASSERT_TRUE(daemon->started());
  ASSERT_EQ(rcodeFor("good.example"), 0);
  std::vector<pollfd> sockets;
  for (int i = 0; i < 16; ++i) sockets.push_back({clientSocket(), POLLIN, 0});
  constexpr long kTotal = 20000, kOutstanding = 500;
  // Each socket's lookups out, by ID: when sent (one no reply came for in 10 s is given up as lost).
  std::vector<std::map<std::uint16_t, std::chrono::steady_clock::time_point>> out(sockets.size());
  long sent = 0, outstanding = 0, lost = 0, mostOutstanding = 0;
  std::map<int, long> rcodes;
  const Refusals before = admissionRefusals();
  while (sent < kTotal || outstanding > 0) {
    const auto now = std::chrono::steady_clock::now();
    while (sent < kTotal && outstanding < kOutstanding) {
      const std::size_t at = std::size_t(sent) % sockets.size();
      const std::uint16_t id = std::uint16_t(sent / long(sockets.size()));
      const std::string n = std::to_string(sent);
      const Bytes q = dnsQuery("n" + n + ".d" + std::to_string(sent % 97) + ".example", {.id = id});
      if (::send(sockets[at].fd, q.data(), q.size(), 0) != ssize_t(q.size())) break;
      out[at][id] = now;
      ++sent;
      ++outstanding;
    }
    mostOutstanding = std::max(mostOutstanding, outstanding);
    if (::poll(sockets.data(), sockets.size(), 1000) < 0) break;
    for (std::size_t at = 0; at < sockets.size(); ++at) {
      std::uint8_t reply[512];
      for (ssize_t n; (n = ::recv(sockets[at].fd, reply, sizeof reply, MSG_DONTWAIT)) >= 12;)
        if (out[at].erase(std::uint16_t(reply[0] << 8 | reply[1]))) {
          --outstanding;
          ++rcodes[reply[3] & 0x0F];
        }
      for (auto it = out[at].begin(); it != out[at].end();)
        if (now - it->second > std::chrono::seconds(10)) {
          it = out[at].erase(it);
          --outstanding;
          ++lost;
        } else {
          ++it;
        }
    }
  }
  const Refusals after = admissionRefusals();
  for (const pollfd &p : sockets) ::close(p.fd);
  EXPECT_EQ(mostOutstanding, kOutstanding);
  EXPECT_EQ(after, before) << "the daemon turned lookups of the burst away";
  // SERVFAILs beside refusals would be the upstream's time-outs on a busy machine.
  EXPECT_GT(rcodes[0], kTotal / 2) << "NOERROR answers; " << rcodes[2] << " SERVFAIL, " << lost << " lost";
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
    daemon_ = startDaemon({}, etc.isEmpty() ? QStringList{} : viewOfEtc(etc));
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
  // Commands to run a program seeing the files of the test's folder named
  // `etc` (as they are now) in place of /etc's, in a mount namespace of its
  // own: an overlay over the whole of /etc, which another program's new
  // account files (written aside and renamed in, as useradd does) cannot
  // undo, as they undid a file bound over one of them.
  QStringList viewOfEtc(const QStringList &etc) {
    const QString view = dir_.filePath(QStringLiteral("etc-view-%1").arg(++views_));
    QDir().mkpath(view + QStringLiteral("/upper"));
    QDir().mkpath(view + QStringLiteral("/work"));
    for (const QString &file : etc) QFile::copy(dir_.filePath(file), view + QStringLiteral("/upper/") + file);
    // Overlay options are split at commas (and its folder lists at colons).
    QString escaped = view;
    for (const char *c : {"\\", ",", ":"}) escaped.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    return {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
            QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("mount -t overlay overlay -o \"lowerdir=/etc,upperdir=$0/upper,workdir=$0/work\" /etc && exec \"$@\""),
            escaped};
  }
  int views_ = 0;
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
      f.before = viewOfEtc({QStringLiteral("subuid"), QStringLiteral("subgid")});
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
  // Keeps one lookup nobody answers waiting on `fd` (the next sent once the
  // last got its SERVFAIL; one a starved machine lost asked again once well
  // past the daemon's time-out) while `flood` runs, `inFront` in front of it,
  // at `rate` q/s; then none of them may have been turned away by the
  // daemon, and one at least must have waited out its time-out.
  void expectOneLookupWaitingDuring(int fd, unsigned uid, const QStringList &flood, const QStringList &inFront,
                                    const QString &rate, const std::string &what) {
    const std::string sender = senderOf(fd);
    ASSERT_FALSE(sender.empty());
    int asked = 0, ended = 0;
    bool out = false;
    std::chrono::steady_clock::time_point sentAt{};
    auto ends = [&](int timeoutMs) {
      pollfd ready{fd, POLLIN, 0};
      std::uint8_t reply[512];
      if (::poll(&ready, 1, timeoutMs) != 1 || ::recv(fd, reply, sizeof reply, MSG_DONTWAIT) <= 0) return false;
      ++ended;
      return true;
    };
    const Refusals before = admissionRefusals();
    expectServedDuring(flood, inFront, rate, what + ", a lookup of ours waiting", [&] {
      if (out && !ends(0) && std::chrono::steady_clock::now() - sentAt < std::chrono::seconds(12)) return;
      const Bytes q = dnsQuery("w.gone" + std::to_string(asked++) + ".silent");
      out = ::send(fd, q.data(), q.size(), MSG_DONTWAIT) > 0;
      sentAt = std::chrono::steady_clock::now();
    });
    // One at least reached the daemon and waited out its time-out (none was
    // turned away: each waited so, the next sent once it ended).
    while (out && ended == 0 && ends(30000)) {
    }
    EXPECT_GT(ended, 0) << what << ": no lookup nobody answers got its SERVFAIL";
    const Refusals after = admissionRefusals();
    const std::string key = "uid " + std::to_string(uid) + " " + sender;
    EXPECT_EQ(after.count(key) ? after.at(key) : 0, before.count(key) ? before.at(key) : 0)
        << what << ": the lookup nobody answers was turned away";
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
    expectOneLookupWaitingDuring(waiting, ::geteuid(), spread + row.uneven, {}, QStringLiteral("20000"), row.what);
    ::close(waiting);
  }
}

// Another program adds and removes accounts while the daemon runs with
// accounts of the test's own: as useradd and userdel do, it writes each new
// file beside the old and renames it over /etc/passwd and /etc/subuid (here
// in a mount namespace of this thread's own, over an overlay of the test's:
// this machine's files are untouched). The daemon still sees the test's
// accounts, and the spread flood's row still holds.
TEST_F(NamespaceFlood, TheDaemonsAccountsHoldWhileAnotherProgramAddsAndRemovesAccounts) {
  struct BackHome {
    int original = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    ~BackHome() {
      if (original >= 0) ::setns(original, CLONE_NEWNS);
      if (original >= 0) ::close(original);
    }
  } home;
  ASSERT_GE(home.original, 0);
  const QString machine = dir_.filePath(QStringLiteral("machine"));
  ASSERT_TRUE(QDir().mkpath(machine + QStringLiteral("/upper")) && QDir().mkpath(machine + QStringLiteral("/work")));
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
  const QByteArray options = QFile::encodeName(QStringLiteral("lowerdir=/etc,upperdir=%1/upper,workdir=%1/work").arg(machine));
  ASSERT_EQ(::mount("overlay", "/etc", "overlay", 0, options.constData()), 0) << std::strerror(errno);

  writeAccounts(6000, 64);
  startForFloods({QStringLiteral("passwd")});
  const QString seen = QStringLiteral("/proc/%1/root/etc/passwd").arg(daemon_->pid());
  ASSERT_TRUE(readFile(seen).contains("flood6000:"));
  for (int round = 0; round < 4; ++round)
    for (const char *file : {"passwd", "subuid"}) {
      const QString path = QStringLiteral("/etc/") + QLatin1String(file);
      QByteArray bytes = readFile(path);
      if (round % 2 == 0) bytes += "sgadded:x:61999:61999::/nonexistent:/usr/sbin/nologin\n";
      else bytes.replace("sgadded:x:61999:61999::/nonexistent:/usr/sbin/nologin\n", "");
      writeFile(path + QStringLiteral("+"), bytes);
      ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral("+")).constData(), QFile::encodeName(path).constData()), 0);
    }
  EXPECT_TRUE(readFile(seen).contains("flood6000:")) << "the daemon reads this machine's accounts again";
  EXPECT_FALSE(readFile(seen).contains("sgadded:"));
  expectServedDuring({QStringLiteral("ports"), QStringLiteral("--ports"), QStringLiteral("16"), QStringLiteral("--uids"),
                      QStringLiteral("64"), QStringLiteral("--first-uid"), QStringLiteral("6000")},
                     {}, QStringLiteral("20000"), "a flood from 64 uids × 16 ports, accounts added and removed");
  stopCleanly(*daemon_);
  daemon_.reset();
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
// account, one sender (its refusals all counted under that account), and
// another account's lookups are never turned away. (Another account's
// lookups alone would not tell: answered lately, they go past the line a
// thousand senders would hold, and what is past it waits for a slot.)
TEST_F(NamespaceFlood, AThousandSubordinateUidsOfOneAccountTakeOneSendersShare) {
  if (QStandardPaths::findExecutable(QStringLiteral("newuidmap")).isEmpty()) GTEST_SKIP() << "needs uidmap";
  const SubordinateFlood f = asSubordinateUids(1001);
  for (const char *rate : {"2000", "20000"}) {
    startForFloods(f.daemonEtc);
    expectServedDuring({QStringLiteral("ports"), QStringLiteral("--ports"), QStringLiteral("1"),
                        QStringLiteral("--socket-uids"), QStringLiteral("1000"), QStringLiteral("--first-uid"),
                        QStringLiteral("1")},
                       f.before, QLatin1String(rate), "a flood from 1,000 subordinate uids of one account");
    // The senders the door counted refusals under ("uid N", or "uid N" and a socket), this test's own apart.
    std::set<std::string> owners;
    for (const auto &[sender, count] : admissionRefusals())
      if (sender.starts_with("uid ") && !sender.starts_with("uid 0"))
        owners.insert(sender.substr(0, sender.find(' ', 4)));
    EXPECT_EQ(owners.size(), 1u) << rate << " q/s: the flood counted as " << owners.size() << " senders, "
                                 << (owners.empty() ? std::string() : *owners.begin()) << " first";
  }
}

// 1,000 subordinate uids of one account each hold a TCP connection with
// part of a query on it (the rest comes 2 s later, with part of the next):
// they are one owner, at its quarter of the places: its newcomers take only
// places of its own (a few hundred resets while its connections first come
// in, none after), and another account's TCP lookups find a place without
// pushing any of them out. Counted per uid, the table fills, each lookup
// resets a flood connection, and each one the flood connects again resets
// another: tens of thousands in the 20 s. The verdict is that count, what
// the daemon decided; the lookups' times (how fast this machine was) are
// recorded beside it.
TEST_F(NamespaceFlood, AThousandSubordinateUidsHoldingSlowTcpConnectionsLeaveOthersTheirTcpLookups) {
  if (QStandardPaths::findExecutable(QStringLiteral("newuidmap")).isEmpty()) GTEST_SKIP() << "needs uidmap";
  const SubordinateFlood f = asSubordinateUids(1001);
  startForFloods(f.daemonEtc);
  // The middle of lookups' times, one after the other, each on a connection
  // of its own: 21, and for `over` at least (past the 5 s a part of a query
  // holds its place, 10 of the flood's rounds).
  int asked = 0, unanswered = 0;
  auto middleTime = [&](std::chrono::seconds over) {
    std::vector<double> ms;
    for (const auto end = std::chrono::steady_clock::now() + over;
         ms.size() < 21 || std::chrono::steady_clock::now() < end;) {
      const auto start = std::chrono::steady_clock::now();
      const Bytes reply = askOverTcp(dnsQuery("good.example", {.id = std::uint16_t(0x4800 + asked++)}));
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (reply.size() < 12) ++unanswered;
    }
    std::nth_element(ms.begin(), ms.begin() + std::ptrdiff_t(ms.size() / 2), ms.end());
    return ms[ms.size() / 2];
  };
  const double idle = middleTime(std::chrono::seconds(0));
  auto flood = startFlood({QStringLiteral("tcp"), QStringLiteral("--connections"), QStringLiteral("1"),
                           QStringLiteral("--socket-uids"), QStringLiteral("1000"), QStringLiteral("--first-uid"),
                           QStringLiteral("1"), QStringLiteral("--slow"), QStringLiteral("1"), QStringLiteral("--suffix"),
                           QStringLiteral(".answered")},
                          f.before);
  const double during = middleTime(std::chrono::seconds(20));
  long resets = -1;
  EXPECT_GT(finishFlood(*flood, &resets), 0);
  EXPECT_EQ(unanswered, 0) << "of " << asked << " TCP lookups of another account";
  RecordProperty("idle_ms", std::to_string(idle));
  RecordProperty("during_ms", std::to_string(during));
  RecordProperty("flood_resets", std::to_string(resets));
  // Trading places among its own, the flood connects again fewer times than it has connections.
  EXPECT_GE(resets, 0);
  EXPECT_LT(resets, 1000) << "the daemon reset the flood's connections " << resets << " times while another account asked "
                          << asked << " TCP lookups (" << during << " ms each, " << idle << " ms with nobody else connected)";
}

}  // namespace namespace_admission_test
}  // namespace sievegate_test
