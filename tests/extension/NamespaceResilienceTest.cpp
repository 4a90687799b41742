// The daemon inside a network namespace under what a local program can throw
// at it: floods of names nobody answers, a kill -9, a restart while the
// upstream is dark. DNS keeps working, blocked names stay blocked, and the
// filter turns itself off only when the upstream itself stops answering.
#include "ControlFrame.h"
#include "support/ControlTestClient.h"
#include "NamespaceDaemon.h"

#include "FilterDiagSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/un.h>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace sievegate_test {
namespace namespace_resilience_test {

// The daemon's memory under abuse; an AddressSanitizer build adds its shadow
// and freed-memory quarantine (256 MB by default) on top.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned kDaemonRssBoundKiB = 1024u * 1024;
#else
constexpr unsigned kDaemonRssBoundKiB = 400u * 1024;
#endif

int rcode(const Bytes &message) { return message[3] & 0x0F; }

std::size_t openDescriptors(pid_t pid) {
  return std::size_t(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

std::string floodName(long i) { return "n" + std::to_string(i) + ".flood.example"; }

// Sends `count` never-answered names from inside the namespace at `perSecond`
// (a busy machine takes longer, never sends fewer).
void flood(int fd, int perSecond, long count, std::atomic<long> &sent, std::string (*name)(long) = floodName) {
  const int perMillisecond = std::max(1, perSecond / 1000);
  const auto step = perSecond >= 1000 ? std::chrono::microseconds(1000) : std::chrono::microseconds(1'000'000 / perSecond);
  auto next = std::chrono::steady_clock::now();
  long i = 0;
  while (i < count) {
    for (int k = 0; k < perMillisecond && i < count; ++k, ++i) {
      const Bytes q = dnsQuery(name(i), {.id = std::uint16_t(i)});
      if (::send(fd, q.data(), q.size(), MSG_DONTWAIT) > 0) ++sent;
    }
    next += step;
    std::this_thread::sleep_until(next);  // pacing of the load, not a wait for the daemon
  }
}

TEST_F(NamespaceDaemon, AFloodOfUnansweredNamesKeepsDescriptorsBoundedAndGoodNamesAnswered) {
  writeBlockSet({QStringLiteral("blocked.example")});
  upstream_->setSilentSuffix("flood.example");
  // Only the flood goes unanswered: on a loaded machine the upstream's answers
  // to the good names and to the daemon's health checks may come late, and the
  // daemon must not take them for lost (a refused good name, or failing open).
  auto daemon = startDaemon({QStringLiteral("--upstream-timeout-ms"), QStringLiteral("60000")},
                            {QStringLiteral("prlimit"), QStringLiteral("--nofile=1024:1024"), QStringLiteral("--")});
  ASSERT_TRUE(daemon->started());

  const int floodFd = clientSocket();
  const int fd = clientSocket();
  std::atomic<long> sent{0};
  std::atomic<bool> done{false};
  std::thread flooder([&] {
    flood(floodFd, 50000, 500000, sent);
    done = true;
  });
  int good = 0, goodAnswered = 0, blocked = 0, blockedAnswered = 0, wrong = 0;
  std::size_t mostDescriptors = 0;
  for (std::uint16_t id = 1; !done; ++id) {
    if (auto reply = askWithRetries(fd, dnsQuery("good.example", {.id = id}))) {
      if (rcode(*reply) == 0) ++goodAnswered;
      else ++wrong;
    }
    ++good;
    ++id;
    if (auto reply = askWithRetries(fd, dnsQuery("www.blocked.example", {.id = id}))) {
      if (rcode(*reply) == 3) ++blockedAnswered;
      else ++wrong;
    }
    ++blocked;
    mostDescriptors = std::max(mostDescriptors, openDescriptors(daemon->pid()));
  }
  flooder.join();
  ::close(floodFd);
  RecordProperty("flood_queries", int(sent.load()));
  RecordProperty("most_descriptors", int(mostDescriptors));
  EXPECT_GT(sent.load(), 250000);  // of 500,000: a send the socket's buffer refuses is not retried
  EXPECT_LT(mostDescriptors, 200u);
  // A blocked name is never answered otherwise, a good one never refused; a
  // datagram the flood crowds out of a queue is asked again, as stub resolvers do.
  EXPECT_EQ(wrong, 0);
  EXPECT_GE(goodAnswered * 10, good * 9) << goodAnswered << " of " << good;
  EXPECT_GE(blockedAnswered * 10, blocked * 9) << blockedAnswered << " of " << blocked;
  ::close(fd);
  EXPECT_EQ(rcodeFor("blocked.example"), 3) << "still filtering afterwards";
  stopCleanly(*daemon);
}

TEST_F(NamespaceDaemon, AFloodOverManyDomainsNeverTurnsGoodNamesAway) {
  // Each name under a domain of its own, none ever answered: the per-domain
  // share alone cannot tell them from good names.
  writeBlockSet({QStringLiteral("blocked.example")});
  upstream_->setSilentSuffix("co.uk");
  auto daemon = startDaemon({QStringLiteral("--max-in-flight"), QStringLiteral("64")});
  ASSERT_TRUE(daemon->started());
  const int floodFd = clientSocket();
  std::atomic<long> sent{0};
  std::atomic<bool> done{false};
  std::thread flooder([&] {
    flood(floodFd, 500, 3000, sent, [](long i) { return "n.flood" + std::to_string(i) + ".co.uk"; });
    done = true;
  });
  // A new domain each time, an answered one again and again (each from a
  // fresh client, as a stub resolver asks from a new port), and a blocked one.
  int blocked = 0;
  std::string blockedCodes;
  const Refusals before = admissionRefusals();
  const Probed p = probeGoodNames([&](const Probed &sofar) {
    if (const int code = rcodeFor("www.blocked.example"); code != 3) blockedCodes += " " + std::to_string(code);
    ++blocked;
    return !done || sofar.asked[0] < 300 || sofar.asked[1] < 300;
  });
  const Refusals after = admissionRefusals();
  flooder.join();
  ::close(floodFd);
  EXPECT_GT(sent.load(), 1500);
  EXPECT_EQ(blockedCodes, "") << "of " << blocked << " blocked lookups";
  expectNotTurnedAway(p, before, after, "a flood of names each in a domain of its own");
  EXPECT_FALSE(daemon->waitExit(0)) << "the daemon stopped (failed open)";
  stopCleanly(*daemon);
}

TEST_F(NamespaceDaemon, UnansweredNamesWhileTheUpstreamIsHealthyNeverFailOpen) {
  upstream_->setSilentSuffix("flood.example");
  auto daemon = startDaemon({QStringLiteral("--upstream-timeout-ms"), QStringLiteral("1000")});
  const int floodFd = clientSocket();
  std::atomic<long> sent{0};
  flood(floodFd, 40, 1200, sent);
  ::close(floodFd);
  EXPECT_FALSE(daemon->waitExit(0)) << "the daemon stopped (failed open)";
  EXPECT_EQ(rcodeFor("good.example"), 0);
  stopCleanly(*daemon);
}

TEST_F(NamespaceDaemon, ARestartAfterFailingOpenWaitsForTheUpstreamBeforeTakingDnsOver) {
  upstream_->setMode(FakeUpstream::Mode::silent);
  const QStringList fast = {QStringLiteral("--upstream-timeout-ms"), QStringLiteral("1000")};
  {
    auto daemon = startDaemon(fast);
    const int fd = clientSocket();
    // One failed query starts the daemon's own checks; they alone decide.
    auto reply = ask(fd, dnsQuery("anything.example"), 30000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(rcode(*reply), 2);
    ::close(fd);
    EXPECT_EQ(daemon->waitExit(90000), std::optional<int>(3));
  }
  EXPECT_FALSE(rulesAndRoutes().contains(QStringLiteral("lookup 5347")));

  auto daemon = startDaemon(fast);
  // Ready, but DNS stays with the system while the upstream is dark.
  EXPECT_FALSE(rulesAndRoutes().contains(QStringLiteral("lookup 5347")));
  // The app is answered meanwhile, and a configuration it saves is kept for later.
  {
    ControlTestClient client(dir_.filePath(QStringLiteral("control.sock")));
    ASSERT_TRUE(client.isConnected());
    const auto diag = client.request(QByteArrayLiteral("{\"command\":\"getDiag\"}"), 5000);
    ASSERT_TRUE(diag);
    const auto snapshot = vantry::FilterDiagSnapshot::decode(*diag);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(snapshot->providerLog);
    EXPECT_TRUE(snapshot->providerLog->front().contains(QStringLiteral("not filtering")));
    const QByteArray blockSet = R"({"enabledBundleIds":[],"customDomains":["saved-while-waiting.example"]})";
    EXPECT_TRUE(client.request("{\"providerConfiguration\":{\"blockSet\":\"" + blockSet.toBase64() + "\"}}", 5000));
  }
  upstream_->setMode(FakeUpstream::Mode::answer);
  // Ready a second time: the tunnel is up.
  ASSERT_TRUE(daemon->waitReady()) << "the daemon never took DNS over";
  EXPECT_EQ(rcodeFor("good.example"), 0);
  EXPECT_EQ(rcodeFor("saved-while-waiting.example"), 3);
  EXPECT_TRUE(rulesAndRoutes().contains(QStringLiteral("lookup 5347")));
  stopCleanly(*daemon);
}

TEST_F(NamespaceDaemon, AfterKillNineTheCleanupRestoresTheResolverAndTheNextStartRecordsTheKill) {
  const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
  const QByteArray original = "nameserver 192.0.2.53\nsearch corp.example\n";
  writeFile(resolvConf, original);
  const QStringList resolver = {QStringLiteral("--resolver"), QStringLiteral("resolvconf"), QStringLiteral("--resolv-conf"),
                                resolvConf};
  auto daemon = startDaemon(resolver);
  const QString privateFolder = state_ + QStringLiteral("/private");
  const QString suite = (QFileInfo(privateFolder).isDir() ? privateFolder : state_) +
                        QStringLiteral("/R7TX3MP2WQ.com.vantry.filter.json");
  ASSERT_TRUE(waitForFileContaining(suite, "networkFilter.tunnelHeartbeat"));
  daemon->signal(SIGKILL);
  ASSERT_TRUE(daemon->waitExit());
  {
    QFile f(resolvConf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("10.13.37.1"));
  }
  EXPECT_TRUE(rulesAndRoutes().contains(QStringLiteral("lookup 5347")));
  // Routes carved around the tunnel outlive the killed process's device.
  for (const char *carved : {"192.0.2.99", "2001:db8::99"})
    ASSERT_EQ(runInside({QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("throw"),
                         QString::fromLatin1(carved), QStringLiteral("table"), QStringLiteral("5347")}),
              0);
  ASSERT_TRUE(rulesAndRoutes().contains(QStringLiteral("throw 192.0.2.99")));

  QString out;
  EXPECT_EQ(runInside(QStringList{QStringLiteral(SIEVEGATE_BINARY)} + daemonArguments() + resolver +
                          QStringList{QStringLiteral("--cleanup")},
                      &out),
            0)
      << out.toStdString();
  {
    QFile f(resolvConf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
  }
  const QString left = rulesAndRoutes();
  EXPECT_FALSE(left.contains(QStringLiteral("lookup 5347"))) << left.toStdString();
  EXPECT_FALSE(left.contains(QStringLiteral("sgtest0"))) << left.toStdString();
  EXPECT_FALSE(left.contains(QStringLiteral("throw"))) << left.toStdString();
  QString routes6;
  runInside({QStringLiteral("ip"), QStringLiteral("-6"), QStringLiteral("route"), QStringLiteral("show"),
             QStringLiteral("table"), QStringLiteral("5347")},
            &routes6);
  EXPECT_FALSE(routes6.contains(QStringLiteral("2001:db8::99"))) << routes6.toStdString();
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("control.sock"))));

  daemon = startDaemon(resolver);
  ControlTestClient client(dir_.filePath(QStringLiteral("control.sock")));
  ASSERT_TRUE(client.isConnected());
  const auto reply = client.request(QByteArrayLiteral("{\"command\":\"getDiag\"}"));
  ASSERT_TRUE(reply);
  const auto snapshot = vantry::FilterDiagSnapshot::decode(*reply);
  ASSERT_TRUE(snapshot);
  bool killedRecorded = false;
  for (const QString &line : snapshot->providerLog.value_or(std::vector<QString>{}))
    if (line.contains(QStringLiteral("previous provider was KILLED"))) killedRecorded = true;
  EXPECT_TRUE(killedRecorded);
  stopCleanly(*daemon);
  QFile f(resolvConf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), original);
}

// A crash that systemd restarts: the unit's cleanup (told SERVICE_RESULT, as
// systemd tells its ExecStopPost=) removes the rules but leaves the resolver
// pointed at the filter, so names go unanswered rather than unfiltered until
// the next run takes it over; it records the stop the killed run never wrote.
// Without a restart to come the same cleanup puts the original back (above).
TEST_F(NamespaceDaemon, AfterACrashTheResolverWaitsForTheRestartAndTheStopIsRecorded) {
  const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
  const QByteArray original = "nameserver 192.0.2.53\nsearch corp.example\n";
  writeFile(resolvConf, original);
  writeBlockSet({QStringLiteral("blocked.example")});
  const QStringList resolver = {QStringLiteral("--resolver"), QStringLiteral("resolvconf"), QStringLiteral("--resolv-conf"),
                                resolvConf};
  auto daemon = startDaemon(resolver);
  const QString uptime = state_ + QStringLiteral("/uptime_events.jsonl");
  ASSERT_TRUE(waitForFileContaining(uptime, "tunnelStarted"));
  const QByteArray ours = readFile(resolvConf);
  ASSERT_TRUE(ours.contains("nameserver 10.13.37.1\n"));
  daemon->signal(SIGKILL);
  ASSERT_TRUE(daemon->waitExit());

  QString out;
  EXPECT_EQ(runInside(QStringList{QStringLiteral("env"), QStringLiteral("SERVICE_RESULT=signal"), QStringLiteral(SIEVEGATE_BINARY)} +
                          daemonArguments() + resolver + QStringList{QStringLiteral("--cleanup")},
                      &out),
            0)
      << out.toStdString();
  EXPECT_EQ(readFile(resolvConf), ours);
  EXPECT_FALSE(rulesAndRoutes().contains(QStringLiteral("lookup 5347")));
  QList<QByteArray> rows = readFile(uptime).trimmed().split('\n');
  ASSERT_GE(rows.size(), 2);
  EXPECT_TRUE(rows.back().contains("\"kind\":\"tunnelStopped\"")) << rows.back().toStdString();
  EXPECT_TRUE(rows.back().contains("\"stopReason\":\"providerFailed\"")) << rows.back().toStdString();

  // The next run takes ours over (never the original in between) and adds no second stop.
  daemon = startDaemon(resolver);
  EXPECT_EQ(readFile(resolvConf), ours);
  EXPECT_EQ(rcodeFor("blocked.example"), 3);
  rows = readFile(uptime).trimmed().split('\n');
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const QByteArray &row) { return row.contains("providerFailed"); }), 1)
      << readFile(uptime).toStdString();
  stopCleanly(*daemon);
  EXPECT_EQ(readFile(resolvConf), original);
  EXPECT_TRUE(QDir(state_).entryList({QStringLiteral("resolv.conf.saved*")}).isEmpty());
}

// A client of the control socket at the given path, made outside the namespace
// (the socket is a file); -1 when it cannot connect.
int controlClient(const QString &path) {
  const QByteArray encoded = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the daemon closes the connection within the time-out.
bool closedByDaemon(int fd, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
  }
}

std::size_t residentKiB(pid_t pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toULong();
  return 0;
}

TEST_F(NamespaceDaemon, AbuseOfTheControlSocketNeverStopsDns) {
  std::vector<QString> names;
  for (int i = 0; i < 100000; ++i) names.push_back(QStringLiteral("b%1.listed.example").arg(i));
  writeBlockSet(names);
  auto daemon = startDaemon();
  const QString socket = dir_.filePath(QStringLiteral("control.sock"));
  std::vector<int> abusers;
  auto sendAll = [](int fd, const std::string &bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) return at;
      at += std::size_t(n);
    }
    return bytes.size();
  };
  // Thousands of requests pipelined and never read.
  const int pipelined = controlClient(socket);
  ASSERT_GE(pipelined, 0);
  std::string requests;
  for (int i = 0; i < 5000; ++i) requests += vantry::encodeControlFrame(R"({"command":"getDiag"})");
  sendAll(pipelined, requests);
  abusers.push_back(pipelined);
  // The whole enforced list, asked for again and again, never read.
  const int enforced = controlClient(socket);
  ASSERT_GE(enforced, 0);
  std::string asks;
  for (int i = 0; i < 20; ++i) asks += vantry::encodeControlFrame(R"({"command":"getEnforcedState"})");
  sendAll(enforced, asks);
  abusers.push_back(enforced);
  // Frames announced large and left half sent.
  std::vector<int> halfSent;
  for (int i = 0; i < 4; ++i) {
    const int fd = controlClient(socket);
    ASSERT_GE(fd, 0);
    std::string partial = vantry::encodeControlFrame(std::string(60u << 20, 'x')).substr(0, 3u << 20);
    sendAll(fd, partial);
    halfSent.push_back(fd);
  }
  // More clients than the daemon serves.
  std::vector<int> crowd;
  for (int i = 0; i < 20; ++i)
    if (const int fd = controlClient(socket); fd >= 0) crowd.push_back(fd);

  const int dns = clientSocket();
  using Clock = std::chrono::steady_clock;
  double worstMs = 0;
  for (std::uint16_t id = 1; id <= 20; ++id) {
    const auto asked = Clock::now();
    const auto reply = askWithRetries(dns, dnsQuery(id % 2 ? "b7.listed.example" : "good.example", {.id = id}));
    worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    ASSERT_TRUE(reply) << "no DNS answer during the abuse";
    EXPECT_EQ(rcode(*reply), id % 2 ? 3 : 0);
  }
  RecordProperty("worst_dns_ms_during_abuse", int(worstMs));
  RecordProperty("daemon_rss_kib", int(residentKiB(daemon->pid())));
  EXPECT_LT(residentKiB(daemon->pid()), kDaemonRssBoundKiB);

  // The crowd beyond the cap is turned away; half-sent frames time out. Of the
  // eight places, the four half-sent clients still hold theirs; the two that
  // never read are dropped 10 s after their replies stall, which on a loaded
  // machine may come before the crowd: at most four places for the crowd.
  int turnedAway = 0;
  for (int fd : crowd) turnedAway += closedByDaemon(fd, 5000) ? 1 : 0;
  EXPECT_GE(turnedAway, 20 - 4);
  // They take turns: each one's time runs while it may send.
  for (int fd : halfSent) EXPECT_TRUE(closedByDaemon(fd, 60000));
  for (int fd : crowd) ::close(fd);
  for (int fd : halfSent) ::close(fd);
  for (int fd : abusers) ::close(fd);

  // A well-behaved client is answered afterwards.
  ControlTestClient client(socket);
  ASSERT_TRUE(client.isConnected());
  EXPECT_TRUE(client.request(QByteArrayLiteral("{\"command\":\"getDiag\"}")));
  ::close(dns);
  stopCleanly(*daemon);
}

}  // namespace namespace_resilience_test
}  // namespace sievegate_test
