// The sievegate program itself, without privileges: its packet flow is one
// end of a socketpair, its upstream a fake on the loopback; queries, the
// control socket (provider configuration kept byte for byte), and an orderly
// stop on SIGTERM with its evidence.
#include "support/ControlTestClient.h"
#include "support/DaemonProcess.h"
#include "ProviderConfigurationStore.h"
#include "SievegateDaemon.h"
#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"
#include "support/Waits.h"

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
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The daemon's state, control socket and owner file inside a temporary folder.
SievegateSettings settingsIn(const QTemporaryDir &dir) {
  SievegateSettings settings;
  settings.stateDir = dir.filePath(QStringLiteral("state"));
  settings.ownerFile = dir.filePath(QStringLiteral("owner"));
  settings.controlSocket = dir.filePath(QStringLiteral("run/control.sock"));
  return settings;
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

TEST(SievegateProgram, AStopSignalIsClassifiedByWhoAskedForIt) {
  struct Row {
    const char *name;
    bool onDemand;
    bool removing;
    std::optional<bool> shuttingDown;
    std::optional<QString> job;  // the job systemd runs on the unit
    int cause;
  };
  const std::vector<Row> rows = {
      {"the owner switched the filter off", false, false, false, std::nullopt, 1},
      {"shutdown while switched on", true, false, true, QStringLiteral("stop"), 1},
      {"a restart while switched on (an upgrade)", true, false, false, QStringLiteral("restart"), 16},
      {"a stop by hand while switched on", true, false, false, QStringLiteral("stop"), 1},
      {"a signal without a job while switched on", true, false, false, std::nullopt, 16},
      {"no logind, switched on", true, false, std::nullopt, std::nullopt, 16},
      {"the package is removed", true, true, false, QStringLiteral("stop"), 10},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SievegateSettings settings = settingsIn(dir);
    writeFile(settings.ownerFile, ownerEntry(::geteuid()));
    QDir().mkpath(settings.stateDir + QStringLiteral("/app"));
    QDir().mkpath(dir.filePath(QStringLiteral("run")));
    if (row.onDemand) QFile(settings.stateDir + QStringLiteral("/app/on-demand")).open(QIODevice::WriteOnly);
    if (row.removing) QFile(dir.filePath(QStringLiteral("run/removing"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(SievegateDaemon::stopCauseOnSignal(settings, row.shuttingDown, [&row] { return row.job; }), row.cause);
  }
}

// The owner's flag folder belongs to the owner's uid, which a later account
// may be given: the switch counts only while the owner file's account stands,
// and its state from then counts while it does not.
TEST(SievegateProgram, TheOwnersSwitchCountsOnlyWhileTheOwnersAccountStands) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const SievegateSettings settings = settingsIn(dir);
  const QString flag = settings.stateDir + QStringLiteral("/app/on-demand");
  QDir().mkpath(settings.stateDir + QStringLiteral("/app"));
  QDir().mkpath(dir.filePath(QStringLiteral("run")));
  const QByteArray uid = QByteArray::number(::geteuid());
  const QByteArray standing = ownerEntry(::geteuid());
  const QByteArray gone = uid + "\nsg-gone\n/home/sg-gone\n";  // the account activation named was deleted
  auto set = [&](bool on) {
    if (on) writeFile(flag, {});
    else QFile::remove(flag);
  };
  // The owner's name and home, in a file written before that home was made:
  // a later account given the uid, the name and the home.
  const QByteArray remade = "remade";
  const struct {
    const char *name;
    std::optional<QByteArray> owner;
    bool flag;
    bool on;
  } steps[] = {
      {"never activated", std::nullopt, true, false},
      {"an older install's owner, now of a later account, nothing kept", gone, false, true},
      {"the owner switched on", standing, true, true},
      {"a later account of the uid removed the flag", gone, false, true},
      {"a later account with the owner's name and home removed the flag", remade, false, true},
      {"the owner switched off", standing, false, false},
      {"a later account of the uid set the flag", gone, true, false},
      {"a later account with the owner's name and home set the flag", remade, true, false},
      {"a uid alone, not completed, after the owner switched off", uid + '\n', true, false},
      {"the owner switched on again", standing, true, true},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.name);
    QFile::remove(settings.ownerFile);
    if (step.owner) writeFile(settings.ownerFile, *step.owner == remade ? standing : *step.owner);
    if (step.owner == remade) {
      // The file's time set to the home's birth: the home is not older.
      struct statx home {};
      ASSERT_EQ(::statx(AT_FDCWD, ::getpwuid(::geteuid())->pw_dir, 0, STATX_BTIME, &home), 0);
      if (!(home.stx_mask & STATX_BTIME)) GTEST_SKIP() << "the home's file system keeps no birth time";
      const timespec at{time_t(home.stx_btime.tv_sec), long(home.stx_btime.tv_nsec)};
      const timespec times[2] = {at, at};
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(settings.ownerFile).constData(), times, 0), 0);
    }
    set(step.flag);
    EXPECT_EQ(SievegateDaemon::switchedOn(settings), step.on);
    // A stop signal then is the owner's only when the switch is off.
    if (step.owner) EXPECT_EQ(SievegateDaemon::stopCauseOnSignal(settings, false, [] { return std::optional<QString>(); }), step.on ? 16 : 1);
  }
  // The unit asks the program itself.
  QFile::remove(settings.ownerFile);
  writeFile(settings.ownerFile, gone);
  set(false);
  const QStringList arguments = {QStringLiteral("--switched-on"), QStringLiteral("--state-dir"), settings.stateDir,
                                 QStringLiteral("--owner-file"), settings.ownerFile};
  EXPECT_EQ(DaemonProcess(arguments).waitExit(), std::optional<int>(0));
  writeFile(settings.ownerFile, standing);
  EXPECT_EQ(DaemonProcess(arguments).waitExit(), std::optional<int>(1));
}

TEST(SievegateProgram, ABadCommandLineIsRefused) {
  DaemonProcess daemon({QStringLiteral("--resolver"), QStringLiteral("sometimes")});
  EXPECT_EQ(daemon.waitExit(), std::optional<int>(2));
}

// The program on a socketpair with its folders in a temporary home, started
// and stopped again as a test needs.
class ProgramRun {
 public:
  explicit ProgramRun(const QTemporaryDir &dir)
      : state(dir.filePath(QStringLiteral("state"))), socket_(dir.filePath(QStringLiteral("run/control.sock"))) {
    const QString owner = dir.filePath(QStringLiteral("owner"));
    QFile f(owner);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(::geteuid()));
    arguments_ = socketpairDaemonArguments(state, socket_, owner, upstream_.port());
  }
  ~ProgramRun() { stop(); }

  bool start() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return false;
    daemon_ = std::make_unique<DaemonProcess>(arguments_, fds[1]);
    ::close(fds[1]);
    packets_ = fds[0];
    if (!daemon_->started() || !daemon_->waitReady()) return false;
    client_ = std::make_unique<ControlTestClient>(socket_);
    return client_->isConnected();
  }
  void stop() {
    client_.reset();
    if (daemon_) {
      daemon_->signal(SIGTERM);
      EXPECT_EQ(daemon_->waitExit(), std::optional<int>(0));
      daemon_.reset();
    }
    if (packets_ >= 0) ::close(packets_);
    packets_ = -1;
  }
  int rcodeFor(const std::string &name) {
    const Bytes query = queryPacket(name);
    ::send(packets_, query.data(), query.size(), 0);
    const auto reply = receiveOn(packets_);
    return reply ? rcodeOf(*reply) : -1;
  }
  std::optional<FilterDiagSnapshot> request(const QByteArray &json) {
    const auto reply = client_->request(json);
    return reply ? FilterDiagSnapshot::decode(*reply) : std::nullopt;
  }
  std::optional<FilterDiagSnapshot> save(const QByteArray &blockSet) {
    const QJsonObject configuration{{QStringLiteral("blockSet"), QString::fromLatin1(blockSet.toBase64())}};
    return request(QJsonDocument(QJsonObject{{QStringLiteral("providerConfiguration"), configuration}})
                       .toJson(QJsonDocument::Compact));
  }
  std::optional<FilterDiagSnapshot> requestRaw(const QByteArray &bytes) {
    if (!client_->sendRaw(bytes)) return std::nullopt;
    const auto reply = client_->readReply();
    return reply ? FilterDiagSnapshot::decode(*reply) : std::nullopt;
  }
  QString source() {
    const auto s = request("{\"command\":\"getDiag\"}");
    return s ? s->configSource : QString();
  }
  // Waits until the name gets this rcode (a save goes in force on the daemon's timer thread).
  bool waitForRcode(const std::string &name, int rcode) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
      if (rcodeFor(name) == rcode) return true;
      QThread::msleep(10);
    }
    return false;
  }
  QByteArray file(const QString &name) const {
    QFile f(state + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  const QString state;

 private:
  QString socket_;
  FakeUpstream upstream_;
  QStringList arguments_;
  std::unique_ptr<DaemonProcess> daemon_;
  std::unique_ptr<ControlTestClient> client_;
  int packets_ = -1;
};

// A request past the 64 MiB a frame may hold is answered with why, read past
// and never kept; the connection goes on and the next save goes in force.
TEST(SievegateProgram, ARequestPastTheFrameCapIsAnsweredWithAReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ProgramRun run(dir);
  ASSERT_TRUE(run.start());
  const std::uint32_t announced = std::uint32_t(kMaxControlFrame + 1);
  QByteArray frame(4, '\0');
  for (int i = 0; i < 4; ++i) frame[i] = char(announced >> (24 - 8 * i));
  frame += QByteArray(qsizetype(announced), ' ');
  const auto refused = run.requestRaw(frame);
  ASSERT_TRUE(refused);
  ASSERT_TRUE(refused->configurationError);
  EXPECT_TRUE(refused->configurationError->contains(QLatin1String("larger than a control frame may be")))
      << refused->configurationError->toStdString();
  EXPECT_EQ(run.source(), QStringLiteral("default"));
  const auto saved = run.save(blockSetBytes({QStringLiteral("after.example")}));
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->configurationError);
  EXPECT_TRUE(run.waitForRcode("after.example", 3));
}

// A list that cannot be decoded never swaps in the default set: saved over
// the control socket it is refused with a reason and nothing changes; found
// on disk at a start (or the file gone) the last good configuration applies.
// Only a machine that never had one starts with the default set.
TEST(SievegateProgram, AListThatCannotBeDecodedLeavesTheLastGoodOneInForce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ProgramRun run(dir);
  ASSERT_TRUE(run.start());
  EXPECT_EQ(run.source(), QStringLiteral("default"));
  EXPECT_EQ(run.rcodeFor("kept.example"), 0);
  const QByteArray good = blockSetBytes({QStringLiteral("kept.example")});
  const auto saved = run.save(good);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->configurationError);
  ASSERT_TRUE(run.waitForRcode("kept.example", 3));
  const QByteArray kept = run.file(QStringLiteral("provider-configuration.bin"));
  ASSERT_TRUE(vantry_test::runUntil([&] { return run.file(QStringLiteral("provider-configuration.last-good.bin")) == kept; }));

  struct Row {
    const char *name;
    QByteArray blockSet;
    const char *reason;
  };
  const std::vector<Row> bad = {
      {"cut JSON", good.left(good.size() / 2), "is not JSON"},
      {"a JSON array", "[\"kept.example\"]", "is not a JSON object"},
      {"customDomains as a string", R"({"enabledBundleIds":[],"customDomains":"other.example"})", "wrong type"},
      {"customDomains holding non-strings", R"({"enabledBundleIds":[],"customDomains":[1,null,{}]})", "wrong type"},
      {"only customDomains", R"({"customDomains":["other.example"]})", "lacks \"enabledBundleIds\", which it must hold"},
      {"no list at all", R"({"monasteryAllowlist":[]})", "lacks \"enabledBundleIds\" and \"customDomains\""},
      {"empty", "", "is empty"},
  };
  for (const Row &row : bad) {
    SCOPED_TRACE(row.name);
    const auto reply = run.save(row.blockSet);
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->configurationError);
    EXPECT_TRUE(reply->configurationError->contains(QLatin1String(row.reason))) << reply->configurationError->toStdString();
    EXPECT_EQ(run.rcodeFor("kept.example"), 3);
    EXPECT_EQ(run.file(QStringLiteral("provider-configuration.bin")), kept);
  }
  const auto notBase64 = run.request(R"({"providerConfiguration":{"blockSet":"%%%"}})");
  ASSERT_TRUE(notBase64 && notBase64->configurationError);
  const auto notAnObject = run.request(R"({"providerConfiguration":[1]})");
  ASSERT_TRUE(notAnObject && notAnObject->configurationError);
  EXPECT_EQ(run.file(QStringLiteral("provider-configuration.bin")), kept);
  run.stop();

  // On disk, each found at a start.
  const QString main = run.state + QStringLiteral("/provider-configuration.bin");
  const QString legacy = run.state + QStringLiteral("/provider-configuration/blockSet");
  const auto plant = [](const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  };
  struct DiskRow {
    const char *name;
    std::function<bool()> prepare;
  };
  const std::vector<DiskRow> disk = {
      {"cut JSON in the file", [&] { return plant(main, ProviderConfigurationStore::encode({good.left(20), {}})); }},
      {"a JSON array in the file", [&] { return plant(main, ProviderConfigurationStore::encode({"[]", {}})); }},
      {"customDomains as a string in the file",
       [&] { return plant(main, ProviderConfigurationStore::encode({R"({"customDomains":"x.example"})", {}})); }},
      {"the file cut short", [&] { return plant(main, kept.left(kept.size() - 3)); }},
      {"an invalid pre-upgrade block-set file", [&] { return QFile::remove(main) && plant(legacy, "{\"customDomains\":"); }},
      {"an emptied pre-upgrade block-set file", [&] { return plant(legacy, QByteArray()); }},
      {"the file deleted", [&] { return QDir(run.state + QStringLiteral("/provider-configuration")).removeRecursively(); }},
  };
  for (const DiskRow &row : disk) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.prepare());
    ASSERT_TRUE(run.start());
    EXPECT_EQ(run.rcodeFor("kept.example"), 3);
    EXPECT_EQ(run.source(), QStringLiteral("providerConfig"));
    run.stop();
    EXPECT_EQ(run.file(QStringLiteral("provider-configuration.last-good.bin")), kept);
  }

  // A machine that never kept one.
  ASSERT_TRUE(QFile::remove(run.state + QStringLiteral("/provider-configuration.last-good.bin")));
  ASSERT_TRUE(run.start());
  EXPECT_EQ(run.rcodeFor("kept.example"), 0);
  EXPECT_EQ(run.source(), QStringLiteral("default"));
}

TEST(SievegateProgram, ASavedConfigurationIsInForceWhenItsReplyComes) {
  // A query sent the moment the reply is read gets the new verdict, for a
  // block set alone (put in force by the load after the write) and for a
  // whole configuration (put in force from the bytes received). Large lists,
  // so that their taking in is not over before the write is.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ProgramRun run(dir);
  ASSERT_TRUE(run.start());
  std::vector<QString> names;
  for (int i = 0; i < 200000; ++i) names.push_back(QStringLiteral("n%1.listed.example").arg(i));
  struct Save {
    const char *what;
    std::string added, removed;  // blocked by this save, and by the one before only
    bool withLists;
  };
  const std::vector<Save> saves = {{"a block set alone", "first.example", "", false},
                                   {"a whole configuration", "second.example", "first.example", true},
                                   {"a block set alone again", "third.example", "second.example", false}};
  std::optional<qint64> counted;  // the reply's count of the save before, with the built-in names
  for (const Save &save : saves) {
    SCOPED_TRACE(save.what);
    // Each save a thousand names longer.
    for (int i = 0; i < 1000; ++i) names.push_back(QStringLiteral("m%1.listed.example").arg(names.size()));
    names.push_back(QString::fromStdString(save.added));
    if (!save.removed.empty()) names.erase(std::find(names.begin(), names.end(), QString::fromStdString(save.removed)));
    const QByteArray set = blockSetBytes(names);
    QJsonObject configuration{{QStringLiteral("blockSet"), QString::fromLatin1(set.toBase64())}};
    if (save.withLists) {
      FilterEnforcedLists::Snapshot lists = FilterEnforcedLists::snapshot(FilterBlockSet::decode(set).value());
      configuration.insert(QStringLiteral("enforcedLists"), QString::fromLatin1(lists.encode().toBase64()));
    }
    const auto reply = run.request(
        QJsonDocument(QJsonObject{{QStringLiteral("providerConfiguration"), configuration}}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->configurationError);
    EXPECT_EQ(run.rcodeFor(save.added), 3);
    if (!save.removed.empty()) EXPECT_EQ(run.rcodeFor(save.removed), 0);
    if (counted) EXPECT_EQ(reply->loadedBlockedCount - *counted, 1000) << "the reply tells the set in force";
    counted = reply->loadedBlockedCount;
  }
}

}  // namespace sievegate_daemon_test
}  // namespace sievegate_test
