#include "NamespaceDaemon.h"

#include "FilterBlockSet.h"
#include "FilterDiagSnapshot.h"
#include "support/ControlTestClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace sievegate_test {

int NamespaceDaemon::run(const QString &program, const QStringList &arguments, QString *output) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  if (output) *output = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void NamespaceDaemon::SetUp() {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("dig")).isEmpty())
    GTEST_SKIP() << "needs ip and dig";
  static std::atomic<int> counter{0};
  netns_ = QStringLiteral("sgns%1x%2").arg(::getpid()).arg(counter++);
  if (run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), netns_}) != 0)
    GTEST_SKIP() << "ip netns is not available here";
  ready_ = true;
  ASSERT_EQ(runInside({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                       QStringLiteral("up")}),
            0);
  inside([this] {
    upstream_ = std::make_unique<FakeUpstream>("127.0.0.1");
    probeTarget_ = std::make_unique<TcpListener>();
  });
  ASSERT_TRUE(upstream_->isOpen());
  ASSERT_TRUE(dir_.isValid());
  state_ = dir_.filePath(QStringLiteral("state"));
  QDir().mkpath(state_ + QStringLiteral("/provider-configuration"));
}

void NamespaceDaemon::TearDown() {
  upstream_.reset();
  probeTarget_.reset();
  if (ready_) run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), netns_});
}

int NamespaceDaemon::runInside(const QStringList &command, QString *output) {
  return run(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns_} + command, output);
}

void NamespaceDaemon::inside(const std::function<void()> &work) {
  const int original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = ::open(QFile::encodeName(QStringLiteral("/var/run/netns/") + netns_).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(original, 0);
  ASSERT_GE(target, 0);
  ASSERT_EQ(::setns(target, CLONE_NEWNET), 0);
  work();
  ASSERT_EQ(::setns(original, CLONE_NEWNET), 0);
  ::close(original);
  ::close(target);
}

QStringList NamespaceDaemon::daemonArguments() const {
  return {QStringLiteral("--foreground"), QStringLiteral("--tun-name"), QStringLiteral("sgtest0"),
          QStringLiteral("--state-dir"), state_, QStringLiteral("--control-socket"),
          dir_.filePath(QStringLiteral("control.sock")), QStringLiteral("--owner-file"),
          dir_.filePath(QStringLiteral("owner")), QStringLiteral("--upstream"), QStringLiteral("127.0.0.1"),
          QStringLiteral("--upstream-port"), QString::number(upstream_->port()), QStringLiteral("--probe"),
          QStringLiteral("127.0.0.1"), QStringLiteral("--probe-port"), QString::number(probeTarget_->port())};
}

std::unique_ptr<DaemonProcess> NamespaceDaemon::startDaemon(const QStringList &extra, const QStringList &before) {
  const QStringList prefix = QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), netns_} + before;
  QStringList arguments = daemonArguments() + extra;
  if (!extra.contains(QStringLiteral("--resolver"))) arguments << QStringLiteral("--resolver") << QStringLiteral("none");
  auto daemon = std::make_unique<DaemonProcess>(arguments, -1, prefix);
  EXPECT_TRUE(daemon->waitReady());
  return daemon;
}

void NamespaceDaemon::writeBlockSet(const std::vector<QString> &blocked) {
  vantry::FilterBlockSet set;
  set.customDomains = blocked;
  QFile f(state_ + QStringLiteral("/provider-configuration/blockSet"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(set.encode());
}

int NamespaceDaemon::clientSocket() {
  int fd = -1;
  inside([&] {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    ::inet_pton(AF_INET, "10.13.37.1", &a.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  });
  return fd;
}

int NamespaceDaemon::tcpConnectHere(int timeoutSeconds) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval limit{timeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(53);
  ::inet_pton(AF_INET, "10.13.37.1", &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

int NamespaceDaemon::tcpClient() {
  int fd = -1;
  inside([&] { fd = tcpConnectHere(10); });
  return fd;
}

bool NamespaceDaemon::sendFramed(int fd, const Bytes &query) {
  Bytes framed = {std::uint8_t(query.size() >> 8), std::uint8_t(query.size())};
  framed.insert(framed.end(), query.begin(), query.end());
  return ::send(fd, framed.data(), framed.size(), MSG_NOSIGNAL) == ssize_t(framed.size());
}

std::optional<Bytes> NamespaceDaemon::readFramed(int fd, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Bytes stream;
  while (stream.size() < 2 || stream.size() < 2u + ((std::size_t(stream[0]) << 8) | stream[1])) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(std::max<long long>(0, left))) <= 0) return std::nullopt;
    std::uint8_t buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    stream.insert(stream.end(), buffer, buffer + n);
  }
  return Bytes(stream.begin() + 2, stream.end());
}

Bytes NamespaceDaemon::askOverTcp(const Bytes &query) {
  const int fd = tcpClient();
  if (fd < 0) return {};
  std::optional<Bytes> reply = sendFramed(fd, query) ? readFramed(fd, 10000) : std::nullopt;
  ::close(fd);
  return reply.value_or(Bytes{});
}

std::optional<Bytes> NamespaceDaemon::ask(int fd, const Bytes &query, int timeoutMs) {
  if (::send(fd, query.data(), query.size(), 0) < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Bytes buffer(65536);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return std::nullopt;
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n >= 12 && buffer[0] == query[0] && buffer[1] == query[1]) {
      buffer.resize(std::size_t(n));
      return buffer;
    }
  }
}

std::optional<Bytes> NamespaceDaemon::askWithRetries(int fd, const Bytes &query, int attempts) {
  for (int i = 0; i < attempts; ++i)
    if (auto reply = ask(fd, query, 1000)) return reply;
  return std::nullopt;
}

int NamespaceDaemon::rcodeFor(const std::string &name) {
  const int fd = clientSocket();
  const auto reply = askWithRetries(fd, dnsQuery(name));
  ::close(fd);
  return reply ? (*reply)[3] & 0x0F : -1;
}

std::unique_ptr<QProcess> NamespaceDaemon::startFlood(const QStringList &arguments, const QStringList &before) {
  auto flood = std::make_unique<QProcess>();
  flood->setProcessChannelMode(QProcess::SeparateChannels);
  QStringList command{QStringLiteral("netns"), QStringLiteral("exec"), netns_};
  QString binary = QStringLiteral(LOCAL_FLOOD_BINARY);
  if (!before.isEmpty()) {
    // Another user may not reach the build tree (it can lie under a folder
    // only root enters): root opens the program, the other user runs that
    // open file.
    command << QStringLiteral("sh") << QStringLiteral("-c") << QStringLiteral("f=$1; shift; exec \"$@\" 3<\"$f\"")
            << QStringLiteral("sh") << binary;
    binary = QStringLiteral("/proc/self/fd/3");
  }
  flood->start(QStringLiteral("ip"), command + before + QStringList{binary} + arguments);
  EXPECT_TRUE(flood->waitForStarted(10000));
  // However long a busy machine takes to start its processes: until it
  // says so, or ends (ctest's time-out bounds the test).
  while (!flood->canReadLine() && flood->waitForReadyRead(-1)) {
  }
  EXPECT_EQ(flood->readLine().trimmed(), QByteArray("flooding")) << flood->readAllStandardError().toStdString();
  return flood;
}

long NamespaceDaemon::finishFlood(QProcess &flood, long *resets) {
  flood.closeWriteChannel();
  if (!flood.waitForFinished(30000)) {
    flood.kill();
    flood.waitForFinished();
    return -1;
  }
  const QByteArray out = flood.readAllStandardOutput().trimmed();
  if (flood.exitStatus() != QProcess::NormalExit || flood.exitCode() != 0 || !out.startsWith("sent ")) return -1;
  const QList<QByteArray> words = out.split(' ');  // "sent N" or "sent N reset R"
  if (resets) *resets = words.size() == 4 ? words[3].toLong() : -1;
  return words[1].toLong();
}

QStringList NamespaceDaemon::asUid(unsigned uid) {
  return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
          QStringLiteral("--clear-groups"), QStringLiteral("--")};
}

std::string NamespaceDaemon::senderOf(int fd) {
  sockaddr_in own{};
  socklen_t length = sizeof own;
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&own), &length) != 0) return {};
  char address[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &own.sin_addr, address, sizeof address);
  return std::string(address) + ":" + std::to_string(ntohs(own.sin_port));
}

Probed NamespaceDaemon::probeGoodNames(const std::function<bool(const Probed &)> &going) {
  Probed p;
  static std::atomic<int> site{0};
  while (going(p))
    for (int kind = 0; kind < 2; ++kind) {
      const std::string name = kind == 0 ? "www.site" + std::to_string(site++) + ".example" : "good.example";
      const int fd = clientSocket();
      if (const std::string sender = senderOf(fd); !sender.empty()) {
        p.senders.insert(sender);
        p.senders.insert("uid " + std::to_string(::geteuid()) + " " + sender);
      }
      // The owner's sockets beyond those the daemon tells apart: counted as the probe's, to be safe.
      p.senders.insert("uid " + std::to_string(::geteuid()) + " others");
      // Asked once: a socket that asks again holds a query already, and the
      // door rightly keeps an owner's last slots from sockets holding some.
      const auto reply = ask(fd, dnsQuery(name, {.id = std::uint16_t(0x5000 + p.asked[kind])}), 2000);
      ::close(fd);
      ++p.asked[kind];
      const int code = reply ? (*reply)[3] & 0x0F : -1;
      if (code == 0) ++p.answered[kind];
      else if (code == 2) ++p.servfail[kind];
      else if (code < 0) ++p.unanswered[kind];
      if (code != 0 && p.asked[kind] - p.answered[kind] <= 10) p.firstCodes[kind] += " " + std::to_string(code);
    }
  return p;
}

Refusals NamespaceDaemon::admissionRefusals() {
  Refusals counts;
  ControlTestClient client(dir_.filePath(QStringLiteral("control.sock")));
  const auto reply = client.request(QByteArrayLiteral("{\"command\":\"getDiag\"}"));
  EXPECT_TRUE(reply) << "no snapshot over the control socket";
  if (!reply) return counts;
  const auto snapshot = vantry::FilterDiagSnapshot::decode(*reply);
  EXPECT_TRUE(snapshot);
  if (snapshot && snapshot->admissionRefusals)
    for (const auto &[sender, count] : *snapshot->admissionRefusals) counts[sender.toStdString()] = long(count);
  return counts;
}

Probed NamespaceDaemon::probeDuringFlood(QProcess &flood, long &sent, Refusals &before, Refusals &after,
                                         const std::function<void()> &meanwhile) {
  using Clock = std::chrono::steady_clock;
  before = admissionRefusals();
  const auto start = Clock::now();
  const Probed p = probeGoodNames([&](const Probed &sofar) {
    if (meanwhile) meanwhile();
    const auto elapsed = Clock::now() - start;
    if (elapsed >= std::chrono::minutes(2)) return false;
    if (elapsed < std::chrono::seconds(4) || sofar.asked[0] < 300 || sofar.asked[1] < 300) return true;
    // Enough asked: on until the door has turned some of the flood away meanwhile.
    if ((sofar.asked[0] + sofar.asked[1]) % 20) return true;
    return refusedOfOthers(sofar, before, admissionRefusals()) == 0;
  });
  after = admissionRefusals();
  sent = finishFlood(flood);
  return p;
}

namespace {
// Refusals counted between two reads, of the senders `which` picks.
long refusedBetween(const Refusals &before, const Refusals &after, const std::function<bool(const std::string &)> &which) {
  long n = 0;
  for (const auto &[sender, count] : after)
    if (which(sender)) {
      const auto was = before.find(sender);
      n += count - (was == before.end() ? 0 : was->second);
    }
  return n;
}
// A sender as a whole ("uid N", "uid ?", an address and port, "others"), not one socket of an owner.
bool wholeSender(const std::string &sender) { return std::count(sender.begin(), sender.end(), ' ') <= 1; }
}  // namespace

long refusedOf(const Probed &p, const Refusals &before, const Refusals &after) {
  return refusedBetween(before, after, [&](const std::string &sender) { return p.senders.count(sender) > 0; });
}

long refusedOfOthers(const Probed &p, const Refusals &before, const Refusals &after) {
  // Each refusal counts once under a whole sender: the probe's under its owner
  // (and again under its socket) or under its address alone.
  const long all = refusedBetween(before, after, wholeSender);
  return all - refusedOf(p, before, after);
}

void expectNotTurnedAway(const Probed &p, const Refusals &before, const Refusals &after, const std::string &during) {
  std::string flood;
  for (const auto &[sender, count] : after)
    if (wholeSender(sender) && flood.size() < 300) flood += " " + sender + " " + std::to_string(count) + ";";
  for (int kind = 0; kind < 2; ++kind) {
    EXPECT_GE(p.asked[kind], 300) << during;
    EXPECT_GT(p.answered[kind], 0) << (kind ? "known" : "new") << " domains during " << during << ": none answered";
  }
  EXPECT_GT(refusedOfOthers(p, before, after), 0) << during << ": the flood was never turned away (" << flood << ")";
  EXPECT_EQ(refusedOf(p, before, after), 0)
      << "lookups of new and known domains turned away during " << during << " (of " << p.asked[0] << " and "
      << p.asked[1] << ": " << p.servfail[0] << " and " << p.servfail[1] << " SERVFAIL, " << p.unanswered[0] << " and "
      << p.unanswered[1] << " unanswered within 2 s; the first others:" << p.firstCodes[0] << " /" << p.firstCodes[1]
      << "); refusals so far:" << flood;
}

void NamespaceDaemon::stopCleanly(DaemonProcess &daemon) {
  daemon.signal(SIGTERM);
  EXPECT_EQ(daemon.waitExit(), std::optional<int>(0));
}

QString NamespaceDaemon::rulesAndRoutes() {
  QString rules, routes;
  runInside({QStringLiteral("ip"), QStringLiteral("rule")}, &rules);
  runInside({QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("show"), QStringLiteral("table"),
             QStringLiteral("5347")},
            &routes);
  return rules + routes;
}

void NamespaceDaemon::writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QByteArray NamespaceDaemon::readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool NamespaceDaemon::waitForFileContaining(const QString &path, const QByteArray &text, int timeoutMs) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  const QString folder = QFileInfo(path).absolutePath();
  QDir().mkpath(folder);
  ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool found = false;
  for (;;) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) {
      found = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) > 0) {
      char buffer[4096];
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
    }
  }
  ::close(fd);
  return found;
}

}  // namespace sievegate_test
