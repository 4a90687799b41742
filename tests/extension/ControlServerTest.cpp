// The control socket: framing, replies in request order, oversized frames,
// and the peer check (root or the owner named in the owner file).
#include "support/ControlTestClient.h"
#include "support/DaemonProcess.h"

#include "ControlFrame.h"
#include "ControlRequest.h"
#include "ControlServer.h"

#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sievegate_test {
namespace control_server_test {

using namespace vantry;

class Control : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Another user's client must reach the socket inside.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                           QFile::ExeOther | QFile::ReadGroup | QFile::ReadOther);
    socket_ = dir_.filePath(QStringLiteral("run/control.sock"));
    owner_ = dir_.filePath(QStringLiteral("owner"));
  }
  void start(ControlServer::Handler handler, std::size_t maxFrame = kMaxControlFrame) {
    server_ = std::make_unique<ControlServer>(ControlServer::Options{socket_, owner_, maxFrame}, std::move(handler));
    ASSERT_EQ(server_->start(), QString());
  }
  void writeOwner(const QByteArray &text, mode_t mode = 0644) {
    QFile f(owner_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    ::chmod(QFile::encodeName(owner_).constData(), mode);
  }
  static ControlServer::Handler echo() {
    return [](const QByteArray &request, ControlServer::Reply reply) { reply(QByteArray("echo:") + request); };
  }

  QTemporaryDir dir_;
  QString socket_, owner_;
  std::unique_ptr<ControlServer> server_;
};

// Whether a client running as `uid` gets a reply (in a child process that drops to that uid).
bool answeredAs(uid_t uid, const QString &socketPath) {
  const QByteArray path = QFile::encodeName(socketPath);
  const std::string frame = encodeControlFrame("{\"command\":\"getDiag\"}");
  // The child makes only system calls before it exits: safe after a fork of a
  // process that runs Qt's threads.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(3);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) ::_exit(4);
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) ::_exit(2);
    pollfd p{fd, POLLIN, 0};
    char byte;
    if (::poll(&p, 1, 5000) == 1 && ::read(fd, &byte, 1) == 1) ::_exit(0);
    ::_exit(2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
  EXPECT_NE(WEXITSTATUS(status), 4) << "could not connect";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(Control, FramesAreAnsweredInRequestOrder) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<ControlServer::Reply> pending;
  start([&](const QByteArray &request, ControlServer::Reply reply) {
    std::lock_guard lock(mutex);
    pending.push_back([reply, request](std::optional<QByteArray>) { reply(request); });
    arrived.notify_all();
  });
  if (::geteuid() != 0) writeOwner(ownerEntry(::geteuid()));
  ControlTestClient client(socket_);
  ASSERT_TRUE(client.isConnected());
  // Two frames in one write; the second is answered first, yet arrives second.
  ASSERT_TRUE(client.sendRaw(QByteArray::fromStdString(encodeControlFrame("first") + encodeControlFrame("second"))));
  {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, std::chrono::seconds(30), [&] { return pending.size() == 2; });
    ASSERT_EQ(pending.size(), 2u);
    pending[1](std::nullopt);
    pending[0](std::nullopt);
  }
  EXPECT_EQ(client.readReply(), std::optional<QByteArray>("first"));
  EXPECT_EQ(client.readReply(), std::optional<QByteArray>("second"));
}

// A frame past the cap is answered in its turn (with nothing, unless the
// server is told how) and its bytes are read past: the connection goes on.
TEST_F(Control, AnOversizedFrameIsAnsweredAndReadPast) {
  start(echo(), 1024);
  if (::geteuid() != 0) writeOwner(ownerEntry(::geteuid()));
  ControlTestClient client(socket_);
  EXPECT_EQ(client.request("{}"), std::optional<QByteArray>("echo:{}"));
  const QByteArray header("\x00\x00\x08\x00", 4);  // 2048 bytes announced
  ASSERT_TRUE(client.sendRaw(header + QByteArray(1000, 'x')));
  ASSERT_TRUE(client.sendRaw(QByteArray(1048, 'y') + QByteArray(encodeControlFrame("{\"after\":1}").c_str(), 15)));
  EXPECT_EQ(client.readReply(5000), std::optional<QByteArray>(QByteArray()));
  EXPECT_EQ(client.readReply(5000), std::optional<QByteArray>("echo:{\"after\":1}"));
  EXPECT_EQ(client.request("{}"), std::optional<QByteArray>("echo:{}"));
}

TEST_F(Control, OnlyRootAndTheOwnerAreServed) {
  start(echo());
  if (::geteuid() == 0) {
    EXPECT_TRUE(ControlTestClient(socket_).request("{}").has_value());
    EXPECT_FALSE(answeredAs(65534, socket_));
    writeOwner(ownerEntry(65534));
    EXPECT_TRUE(answeredAs(65534, socket_));
    // A uid alone, as an older activation wrote it, is not taken until completed.
    writeOwner("65534\n");
    EXPECT_FALSE(answeredAs(65534, socket_));
    writeOwner(ownerEntry(65533));
    EXPECT_FALSE(answeredAs(65534, socket_));
    // An owner file others could write names nobody.
    writeOwner(ownerEntry(65534), 0666);
    EXPECT_FALSE(answeredAs(65534, socket_));
  } else {
    EXPECT_FALSE(ControlTestClient(socket_).request("{}"));
    writeOwner(ownerEntry(::geteuid()));
    EXPECT_TRUE(ControlTestClient(socket_).request("{}").has_value());
    writeOwner(ownerEntry(::geteuid()), 0666);
    EXPECT_FALSE(ControlTestClient(socket_).request("{}"));
  }
}

// Refused clients are counted, not each logged: by account, and only so
// many accounts an interval. One uid, a thousand subordinate uids of one
// account, or hundreds of accounts fill no journal, and every refusal is
// still counted in some line.
TEST_F(Control, RefusedClientsAreLoggedByAccountWithinABound) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the refused clients run as other users";
  struct Row {
    const char *what;
    uid_t firstUid;
    int accounts;  // the 40 clients' uids belong to this many accounts, in turn (0: one uid, this machine's account)
    int mostLines;
  };
  for (const Row row : {Row{"one uid", 65534, 0, 2}, Row{"subordinate uids of one account", 300000, 1, 2},
                        Row{"40 accounts, 8 logged an interval", 70000, 40, 9}}) {
    SCOPED_TRACE(row.what);
    std::mutex mutex;
    std::condition_variable logged;
    QStringList lines;
    const platform::LogSink previous = platform::setLogSink([&](platform::LogLevel, const QString &line) {
      if (!line.contains(QLatin1String("refused"))) return;
      std::lock_guard lock(mutex);
      lines.append(line);
      logged.notify_all();
    });
    ControlServer::Options options{socket_, owner_};
    options.refusalLogInterval = std::chrono::milliseconds(2000);
    options.refusalLinesPerInterval = 8;
    if (row.accounts)
      options.accountOf = [row](std::uint32_t uid) { return 4000 + (uid - row.firstUid) % std::uint32_t(row.accounts); };
    server_ = std::make_unique<ControlServer>(options, echo());
    ASSERT_EQ(server_->start(), QString());
    constexpr int kClients = 40;
    for (int i = 0; i < kClients; ++i) EXPECT_FALSE(answeredAs(row.firstUid + uid_t(row.accounts ? i : 0), socket_));
    static const QRegularExpression counted(
        QStringLiteral("refused (\\d+) (more clients with|clients of (at least )?\\d+ more accounts)"));
    auto accounted = [&] {
      int n = 0;
      for (const QString &line : lines) {
        if (line.contains(QLatin1String("refused a client with uid"))) ++n;
        else if (const auto m = counted.match(line); m.hasMatch()) n += m.captured(1).toInt();
      }
      return n;
    };
    {
      std::unique_lock lock(mutex);
      logged.wait_for(lock, std::chrono::seconds(30), [&] { return accounted() >= kClients; });
      EXPECT_EQ(accounted(), kClients) << lines.join(u'\n').toStdString();
      EXPECT_LE(lines.size(), row.mostLines) << lines.join(u'\n').toStdString();
    }
    server_.reset();
    platform::setLogSink(previous);
  }
}

TEST_F(Control, TheOwnerFileNamesAUidOrAUser) {
  struct Row {
    const char *name;
    std::optional<QByteArray> contents;
    mode_t mode;
    std::optional<uid_t> uid;
  };
  const std::vector<Row> rows = {
      {"a uid with its account's name and home", ownerEntry(0), 0644, 0},
      {"a uid alone, not completed", QByteArray("1000\n"), 0644, std::nullopt},
      {"a user name", QByteArray("root"), 0644, 0},
      {"empty", QByteArray(""), 0644, std::nullopt},
      {"an unknown name", QByteArray("no-such-user-here"), 0644, std::nullopt},
      {"group-writable", QByteArray("1000"), 0664, std::nullopt},
      {"missing", std::nullopt, 0644, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QFile::remove(owner_);
    if (row.contents) writeOwner(*row.contents, row.mode);
    EXPECT_EQ(ControlServer::ownerUid(owner_), row.uid);
  }
}

// Runs a program; its exit code (-1 when it did not end) and what it wrote.
int runProgram(const QString &program, const QStringList &arguments, QString *output = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, arguments);
  if (!p.waitForFinished(60000)) return -1;
  if (output) *output = QString::fromLocal8Bit(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// This thread in a mount namespace of its own where the account files are the
// test's copies (useradd and userdel change those through --prefix), and back.
class AccountFiles {
 public:
  explicit AccountFiles(const QString &prefix) : prefix_(prefix) {
    original_ = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    ok_ = original_ >= 0 && QDir().mkpath(prefix + QStringLiteral("/etc"));
    for (const char *name : kFiles)
      ok_ = ok_ && QFile::copy(QStringLiteral("/etc/") + QLatin1String(name), prefix + QStringLiteral("/etc/") + QLatin1String(name));
    ok_ = ok_ && ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    entered_ = ok_;
    ok_ = ok_ && bind();
  }
  ~AccountFiles() {
    if (entered_) ::setns(original_, CLONE_NEWNS);
    if (original_ >= 0) ::close(original_);
  }
  bool ok() const { return ok_; }
  // useradd and userdel write new files: bound over /etc again after each.
  bool change(const QStringList &command) {
    QString output;
    const int code = runProgram(command.front(), command.mid(1) + QStringList{QStringLiteral("--prefix"), prefix_}, &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    return code == 0 && bind();
  }

 private:
  static constexpr const char *kFiles[] = {"passwd", "group", "shadow", "gshadow"};
  bool bind() {
    for (const char *name : kFiles) {
      const QByteArray target = QByteArray("/etc/") + name;
      ::umount2(target.constData(), MNT_DETACH);
      const QByteArray source = QFile::encodeName(prefix_ + QStringLiteral("/etc/") + QLatin1String(name));
      if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) return false;
    }
    return true;
  }
  QString prefix_;
  int original_ = -1;
  bool ok_ = false, entered_ = false;
};

// Activation keeps the owner's name and home with the uid: once that account
// is deleted, the next account given the same uid is refused on the socket,
// also one with the same name and home, made after the owner file.
TEST_F(Control, AUidPassedToANewAccountIsNotTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: accounts are made and the clients drop to them";
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  AccountFiles accounts(root.filePath(QStringLiteral("accounts")));
  ASSERT_TRUE(accounts.ok()) << std::strerror(errno);
  const QString uid = QStringLiteral("61234");
  const QString home = root.filePath(QStringLiteral("home/sg-first"));
  ASSERT_TRUE(QDir().mkpath(home));
  ASSERT_TRUE(accounts.change({QStringLiteral("useradd"), QStringLiteral("-M"), QStringLiteral("-u"), uid, QStringLiteral("-d"),
                               home, QStringLiteral("sg-first")}));
  // Activated for it in a root of the test's own; the daemon reads the owner file there.
  const QString units = root.filePath(QStringLiteral("lib/systemd/system"));
  QDir().mkpath(units);
  ASSERT_TRUE(QFile::copy(QStringLiteral(SIEVEGATE_UNIT_FILE), units + QStringLiteral("/sievegate.service")));
  auto activate = [&] {
    QString output;
    EXPECT_EQ(runProgram(QStringLiteral(SIEVEGATE_ACTIVATE_HELPER), {QStringLiteral("--uid"), uid, QStringLiteral("--root"), root.path()},
                         &output),
              0)
        << output.toStdString();
  };
  activate();
  owner_ = root.filePath(QStringLiteral("etc/sievegate/owner"));
  start(echo());
  EXPECT_TRUE(answeredAs(61234, socket_));

  // Deleted with its home, and a new account made with the same name, uid
  // and home: its home is newer than the owner file.
  ASSERT_TRUE(accounts.change({QStringLiteral("userdel"), QStringLiteral("sg-first")}));
  ASSERT_TRUE(QDir(home).removeRecursively());
  ASSERT_TRUE(QDir().mkpath(home));
  ASSERT_TRUE(accounts.change({QStringLiteral("useradd"), QStringLiteral("-M"), QStringLiteral("-u"), uid, QStringLiteral("-d"),
                               home, QStringLiteral("sg-first")}));
  EXPECT_FALSE(answeredAs(61234, socket_));
  EXPECT_FALSE(ControlServer::ownerUid(owner_));
  // The person really is the owner again once they activate again.
  activate();
  EXPECT_TRUE(answeredAs(61234, socket_));

  ASSERT_TRUE(accounts.change({QStringLiteral("userdel"), QStringLiteral("sg-first")}));
  ASSERT_TRUE(accounts.change({QStringLiteral("useradd"), QStringLiteral("-M"), QStringLiteral("-u"), uid, QStringLiteral("-d"),
                               QStringLiteral("/home/sg-second"), QStringLiteral("sg-second")}));
  EXPECT_FALSE(answeredAs(61234, socket_));
  EXPECT_FALSE(ControlServer::ownerUid(owner_));
  // Activated again for the new account, it is the owner.
  activate();
  EXPECT_TRUE(answeredAs(61234, socket_));
  server_.reset();
}

// An older activation wrote the uid alone. It is completed with the
// account's name and home only when that home is older than the file; a home
// made after it may be a later account's, given a deleted owner's uid: that
// file needs activation again, its uid is refused, and one line says so.
TEST_F(Control, AUidAloneIsCompletedOnlyForAnAccountOlderThanTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: accounts are made and the clients drop to them";
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  AccountFiles accounts(root.filePath(QStringLiteral("accounts")));
  ASSERT_TRUE(accounts.ok()) << std::strerror(errno);
  const QString home = root.filePath(QStringLiteral("home/sg-kept"));
  ASSERT_TRUE(QDir().mkpath(home));
  ASSERT_TRUE(accounts.change({QStringLiteral("useradd"), QStringLiteral("-M"), QStringLiteral("-u"), QStringLiteral("61235"),
                               QStringLiteral("-d"), home, QStringLiteral("sg-kept")}));
  std::mutex mutex;
  QStringList lines;
  const platform::LogSink previous = platform::setLogSink([&](platform::LogLevel, const QString &line) {
    std::lock_guard lock(mutex);
    lines.append(line);
  });
  start(echo());
  using C = ControlServer::Completion;
  const struct {
    const char *name;
    uid_t uid;
    int fileAgeSeconds;  // the file's time from now: the home was made just before now
    C completion;
  } rows[] = {
      {"the account was there when the file was written", 61235, 60, C::completed},
      {"its home came after the file", 61235, -3600, C::needsActivation},
      {"no account has the uid", 61299, 60, C::needsActivation},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const QByteArray alone = QByteArray::number(row.uid) + '\n';
    writeOwner(alone);
    const timespec at{::time(nullptr) + row.fileAgeSeconds, 0};
    const timespec times[2] = {at, at};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(owner_).constData(), times, 0), 0);
    EXPECT_EQ(ControlServer::completeOwnerFile(owner_), row.completion);
    QFile f(owner_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    if (row.completion == C::completed) {
      EXPECT_EQ(now, alone + "sg-kept\n" + QFile::encodeName(home) + '\n');
      EXPECT_EQ(ControlServer::completeOwnerFile(owner_), C::complete);
      EXPECT_TRUE(answeredAs(row.uid, socket_));
    } else {
      EXPECT_EQ(now, alone);
      // Asked again, and a client of the uid: still one line.
      EXPECT_EQ(ControlServer::completeOwnerFile(owner_), row.completion);
      EXPECT_FALSE(ControlServer::ownerUid(owner_));
      if (row.uid == 61235) EXPECT_FALSE(answeredAs(row.uid, socket_));
      std::lock_guard lock(mutex);
      EXPECT_EQ(lines.filter(QStringLiteral("names uid %1 alone").arg(row.uid)).size(), 1) << lines.join(u'\n').toStdString();
    }
  }
  server_.reset();
  platform::setLogSink(previous);
}

TEST(ControlRequest, ProviderConfigurationOrProviderMessage) {
  struct Row {
    const char *name;
    QByteArray json;
    ControlRequest::Kind kind;
    std::optional<QByteArray> blockSet;
  };
  const std::vector<Row> rows = {
      {"a message", "{\"command\":\"getDiag\"}", ControlRequest::Kind::providerMessage, std::nullopt},
      {"not JSON", "][", ControlRequest::Kind::providerMessage, std::nullopt},
      {"a configuration", "{\"providerConfiguration\":{\"blockSet\":\"eyJ4IjoxfQ==\"}}",
       ControlRequest::Kind::saveConfiguration, QByteArray("{\"x\":1}")},
      {"removed", "{\"providerConfiguration\":null}", ControlRequest::Kind::saveConfiguration, std::nullopt},
      {"not base64", "{\"providerConfiguration\":{\"blockSet\":7}}", ControlRequest::Kind::badConfiguration, std::nullopt},
      {"not an object", "{\"providerConfiguration\":[]}", ControlRequest::Kind::badConfiguration, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const ControlRequest r = ControlRequest::decode(row.json);
    EXPECT_EQ(r.kind, row.kind);
    EXPECT_EQ(r.blockSet, row.blockSet);
  }
}

// A large request is read from its bytes; whatever it holds, it must read as
// the ordinary decoder reads the same request.
TEST(ControlRequest, ALargeRequestReadsAsTheOrdinaryDecoderReadsIt) {
  struct Row {
    const char *name;
    QByteArray json;
  };
  const QByteArray big = QByteArray(90000, 'x').toBase64();
  const std::vector<Row> rows = {
      {"both, padded two ways", R"({"providerConfiguration":{"blockSet":"eyJ4IjoxfQ==","enforcedLists":"eyJ5IjoyMn0="}})"},
      {"no padding needed, and one key", R"({"providerConfiguration":{"enforcedLists":"YWJj"}})"},
      {"a large value", R"({"providerConfiguration":{"blockSet":")" + big + R"("}})"},
      {"without padding", R"({"providerConfiguration":{"blockSet":"eyJ4IjoxfQ"}})"},
      {"unused bits set", R"({"providerConfiguration":{"blockSet":"QR=="}})"},
      {"an escaped slash", R"({"providerConfiguration":{"blockSet":"ab\/c"}})"},
      {"an escape in the second", R"({"providerConfiguration":{"blockSet":"YWJj","enforcedLists":"ZG\u0056m"}})"},
      {"padding inside", R"({"providerConfiguration":{"blockSet":"QQ==QUJD"}})"},
      {"not base64", R"({"providerConfiguration":{"blockSet":"a*b="}})"},
      {"a number", R"({"providerConfiguration":{"blockSet":7}})"},
      {"a literal that is none", R"({"providerConfiguration":{"blockSet":tru}})"},
      {"null values", R"({"providerConfiguration":{"blockSet":null,"enforcedLists":null}})"},
      {"the key twice", R"({"providerConfiguration":{"blockSet":"YWJj","blockSet":"ZGVm"}})"},
      {"the configuration twice", R"({"providerConfiguration":null,"providerConfiguration":{"blockSet":"YWJj"}})"},
      {"removed", R"({"providerConfiguration":null})"},
      {"not an object", R"({"providerConfiguration":["YWJj"]})"},
      {"broken elsewhere", R"({"other":[1,2,}],"providerConfiguration":{"blockSet":"YWJj"}})"},
      {"cut short", R"({"providerConfiguration":{"blockSet":"YWJj")"},
      {"a provider message", R"({"command":"getDiag"})"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The same document with a member nobody reads in front: large enough for the byte reader.
    const QByteArray large = R"({"padding":")" + QByteArray(70000, 'p') + "\"," + row.json.mid(1);
    ASSERT_GE(large.size(), 1 << 16);
    const ControlRequest ordinary = ControlRequest::decode(row.json.size() < (1 << 16) ? row.json : QByteArray());
    const ControlRequest read = ControlRequest::decode(large);
    // Decoded over its own bytes, as the daemon decodes a large frame: the same.
    const auto own = std::make_shared<std::string>(large.toStdString());
    const ControlRequest over = ControlRequest::decode(QByteArray::fromRawData(own->data(), qsizetype(own->size())), own);
    EXPECT_EQ(over.kind, read.kind);
    EXPECT_EQ(over.blockSet, read.blockSet);
    EXPECT_EQ(over.enforcedLists, read.enforcedLists);
    if (row.json.size() < (1 << 16)) {
      EXPECT_EQ(read.kind, ordinary.kind);
      EXPECT_EQ(read.blockSet, ordinary.blockSet);
      EXPECT_EQ(read.enforcedLists, ordinary.enforcedLists);
    } else {
      EXPECT_EQ(read.kind, ControlRequest::Kind::saveConfiguration);
      EXPECT_EQ(read.blockSet, QByteArray(90000, 'x'));
    }
  }
}

TEST(ControlFrame, ReadsFramesAcrossPiecesAndRefusesOversizedOnes) {
  const std::string stream = encodeControlFrame("abc") + encodeControlFrame("") + encodeControlFrame("defg");
  ControlFrameReader reader(16);
  std::vector<std::string> frames;
  for (char c : stream) {
    ASSERT_TRUE(reader.append(&c, 1));
    while (auto f = reader.next()) frames.push_back(*f);
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"abc", "", "defg"}));
  EXPECT_FALSE(reader.append("\x00\x00\x00\x11", 4));
  EXPECT_TRUE(reader.failed());

  // Told to skip: the frame past the limit is told in its place and its bytes
  // dropped, however they are cut; the frames around it are kept.
  const std::string skipped = encodeControlFrame("ab") + encodeControlFrame(std::string(40, 'z')) + encodeControlFrame("cd");
  for (const std::size_t piece : {std::size_t(1), std::size_t(3), skipped.size()}) {
    SCOPED_TRACE(piece);
    ControlFrameReader skipping(16, true);
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < skipped.size(); at += piece) {
      ASSERT_TRUE(skipping.append(skipped.data() + at, std::min(piece, skipped.size() - at)));
      for (;;) {
        if (auto f = skipping.next()) seen.push_back(*f);
        else if (const std::size_t announced = skipping.takeOversized()) seen.push_back("over " + std::to_string(announced));
        else break;
      }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ab", "over 40", "cd"}));
    EXPECT_FALSE(skipping.failed());
    EXPECT_EQ(skipping.buffered(), 0u);
  }
}

// A large frame gets its own buffer (read into directly or appended), and the
// frames around it keep their order, however the bytes are cut.
TEST(ControlFrame, ALargeFrameKeepsItsPlaceAmongSmallOnes) {
  std::string large(3 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = char(i * 131 % 251);
  const std::string stream = encodeControlFrame("before") + encodeControlFrame(large) + encodeControlFrame("after") +
                             encodeControlFrame(large.substr(7, (1 << 20) + 5)) + encodeControlFrame("");
  const std::vector<std::string> expected = {"before", large, "after", large.substr(7, (1 << 20) + 5), ""};
  for (const std::size_t piece : {std::size_t(1000), std::size_t(65536), std::size_t(1 << 20) + 3, stream.size()})
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "pieces of " << piece << (direct ? ", read directly" : ""));
      ControlFrameReader reader;
      std::vector<std::string> frames;
      std::size_t at = 0;
      while (at < stream.size()) {
        std::size_t room = 0;
        char *space = direct ? reader.directSpace(room) : nullptr;
        const std::size_t n = std::min({piece, stream.size() - at, space ? room : piece});
        if (space) {
          std::copy_n(stream.data() + at, n, space);
          reader.commit(n);
        } else {
          ASSERT_TRUE(reader.append(stream.data() + at, n));
        }
        at += n;
        while (auto f = reader.next()) frames.push_back(std::move(*f));
      }
      EXPECT_EQ(reader.buffered(), 0u);
      ASSERT_EQ(frames.size(), expected.size());
      for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(frames[i] == expected[i]) << "frame " << i;
    }
  // A frame announced at 60 MB with 2 MB sent holds about what was sent: the
  // direct space runs a few megabytes ahead, never to the announced end.
  {
    ControlFrameReader reader;
    const std::string head = encodeControlFrame(std::string(60u << 20, 'x')).substr(0, 2u << 20);
    ASSERT_TRUE(reader.append(head.data(), head.size()));
    std::size_t room = 0;
    ASSERT_NE(reader.directSpace(room), nullptr);
    EXPECT_LE(room, std::size_t(4) << 20);
    EXPECT_FALSE(reader.hasFrame());
  }
  // Over the limit: refused once its header is here, large or not.
  ControlFrameReader small(2 << 20);
  const std::string over = encodeControlFrame(std::string((2 << 20) + 1, 'x'));
  EXPECT_FALSE(small.append(over.data(), 4));
  EXPECT_TRUE(small.failed());
}

TEST_F(Control, AClientGetsNoNewRequestTakenWhileItsRepliesWaitAndAHalfFrameTimesOut) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<QByteArray, ControlServer::Reply>> taken;
  ControlServer::Options options{socket_, owner_};
  options.frameTimeout = std::chrono::milliseconds(300);
  if (::geteuid() != 0) writeOwner(ownerEntry(::geteuid()));
  server_ = std::make_unique<ControlServer>(options, [&](const QByteArray &request, ControlServer::Reply reply) {
    std::lock_guard lock(mutex);
    taken.emplace_back(request, std::move(reply));
    changed.notify_all();
  });
  ASSERT_EQ(server_->start(), QString());
  auto waitTaken = [&](std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return taken.size() >= n; });
  };

  ControlTestClient greedy(socket_);
  std::string five;
  for (int i = 0; i < 5; ++i) five += encodeControlFrame("greedy" + std::to_string(i));
  ASSERT_TRUE(greedy.sendRaw(QByteArray::fromStdString(five)));
  ASSERT_TRUE(waitTaken(2));
  // Another client is still served; the greedy one's third request waits for a reply.
  ControlTestClient other(socket_);
  ASSERT_TRUE(other.sendRaw(QByteArray::fromStdString(encodeControlFrame("other"))));
  ASSERT_TRUE(waitTaken(3));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(taken[2].first, QByteArray("other"));
    taken[0].second(QByteArray("r0"));
  }
  EXPECT_EQ(greedy.readReply(), std::optional<QByteArray>(QByteArray("r0")));
  ASSERT_TRUE(waitTaken(4));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(taken[3].first, QByteArray("greedy2"));
  }

  // Three bytes of a length, then nothing: the daemon hangs up.
  ControlTestClient stalled(socket_);
  ASSERT_TRUE(stalled.sendRaw(QByteArray("\0\0\1", 3)));
  EXPECT_FALSE(stalled.readReply(60000));
  EXPECT_TRUE(stalled.closedByDaemon()) << "dropped by its time-out, not ours";
  server_->stop();
}

}  // namespace control_server_test
}  // namespace sievegate_test
