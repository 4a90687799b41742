/*
 * Checks how one running instance is kept per user: the first start listens on a local socket, and
 * later starts hand it their messages and go. Wherever a sender must wait for an answer, a helper
 * process plays one side while this process runs the event loop, since one blocked thread could
 * not do both. The tests also cover who may reach the socket's folder, what happens when a
 * listener is gone, silent or slow, and a lock file beside the socket that decides between starts.
 * Tests that need a socket of their own add a suffix to the default path, which keeps them apart.
 */
#include "platform/system/SingleInstance.h"

#include <gtest/gtest.h>

#include "support/ServedProcess.h"
#include "support/Waits.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <unistd.h>

using platform::SingleInstance;

TEST(SingleInstance, SecondProcessHandsItsLinksToTheFirst) {
  SingleInstance first;
  QStringList received;
  ASSERT_TRUE(first.listen([&](const QString &m) { received << m; }));

  // A second instance cannot take over while the first answers.
  SingleInstance second;
  // Refused while `first` still holds the socket, although both objects live in the same process.
  EXPECT_FALSE(second.listen([](const QString &) {}));

  // The sender blocks until it is answered, so it is a second process, as a
  // second app would be; this loop answers it.
  QProcess sender;
  sender.setProcessChannelMode(QProcess::ForwardedChannels);
  bool senderDone = false;
  QObject::connect(&sender, &QProcess::finished, [&] { senderDone = true; });
  QObject::connect(&sender, &QProcess::errorOccurred, [&](QProcess::ProcessError e) {
    // A process that fails to start never emits finished, so without this the wait below would run
    // its full two minutes.
    if (e == QProcess::FailedToStart) senderDone = true;
  });
  sender.start(QStringLiteral(INSTANCE_SENDER),
               {SingleInstance::defaultSocketPath(), QStringLiteral("vantry://today"), QStringLiteral("vantry://habit/x\ny")});
  // Waits for both, as the sender's end and the arrival of its messages may be seen in either
  // order.
  ASSERT_TRUE(vantry_test::runUntil([&] { return senderDone && received.size() >= 2; }, 120000))
      << received.join(u'|').toStdString();
  EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sender.exitCode(), 0);
  // The second link was sent with a line break inside and arrives without it, as one message and
  // not two.
  EXPECT_EQ(received, (QStringList{"vantry://today", "vantry://habit/xy"}));
}

TEST(SingleInstance, NobodyRunningMeansNotDelivered) {
  // Nothing listens at this path, so the result must be false, which tells the caller that its
  // links are still its own to handle.
  SingleInstance lonely(SingleInstance::defaultSocketPath() + ".none");
  EXPECT_FALSE(lonely.sendToRunning({"vantry://today"}, 200));
}

TEST(SingleInstance, StaleSocketIsTakenOver) {
  const QString path = SingleInstance::defaultSocketPath() + ".stale";
  {
    SingleInstance crashed(path);
    ASSERT_TRUE(crashed.listen([](const QString &) {}));
  }  // the server object goes, the file may stay behind
  SingleInstance next(path);
  // A socket file without a listener behind it must not keep the next start from listening.
  EXPECT_TRUE(next.listen([](const QString &) {}));
}

namespace {

// A folder under the test's runtime folder with the given owner and mode.
QString folderWith(const QString &name, uid_t owner, mode_t mode) {
  const QString path = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(name);
  // mkdir fails on a folder that exists, so one left by an earlier run is removed first.
  QDir(path).removeRecursively();
  EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0);
  EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, ::getgid()), 0);
  // The mode given to mkdir is cut down by the umask, so the wanted one is set explicitly, and
  // after the change of owner.
  EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
  return path;
}

// Points the runtime folder elsewhere for one scope. folderWith() builds on the same variable, so
// the folders have to be made before one of these is alive.
class RuntimeDir {
 public:
  explicit RuntimeDir(const QString &path) : saved_(qgetenv("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", path.toUtf8());
  }
  ~RuntimeDir() { qputenv("XDG_RUNTIME_DIR", saved_); }

 private:
  QByteArray saved_;
};

}  // namespace

TEST(SingleInstance, SocketGoesOnlyWhereNobodyElseCanEnter) {
  // Any user id but our own will do; the second number is for the case that the test itself runs
  // as the first.
  const uid_t other = ::getuid() == 65534 ? 65533 : 65534;
  const QString fallback = platform::Paths::cacheHome() + "/vantry/run/instance.sock";
  struct Row {
    const char *name;
    QString runtime;
    QString expected;
  };
  const QString good = folderWith("good", ::getuid(), 0700);
  std::vector<Row> rows = {
      {"private runtime folder", good, good + "/vantry/instance.sock"},
      {"no runtime folder", QString(), fallback},
      {"runtime folder others may enter", folderWith("open", ::getuid(), 0755), fallback},
  };
  // Only root gives a folder to another user.
  if (::geteuid() == 0) {
    // The runtime folder itself passes, being ours and private; it is the `vantry` folder inside
    // it that belongs to someone else, and that alone must lead to the fallback.
    const QString squatted = folderWith("squatted", ::getuid(), 0700);
    // Another local user made our folder first, to read the links it carries.
    folderWith("squatted/vantry", other, 0700);
    rows.push_back({"runtime folder of another user", folderWith("theirs", other, 0700), fallback});
    rows.push_back({"our folder made by another user", squatted, fallback});
  }
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RuntimeDir env(row.runtime);
    // Asking for the path also creates its folder, which the checks on owner and mode below depend
    // on.
    EXPECT_EQ(SingleInstance::defaultSocketPath(), row.expected);
    const QFileInfo folder(QFileInfo(row.expected).absolutePath());
    EXPECT_EQ(folder.ownerId(), ::getuid());
    // Keeps just the group and other bits; a single one left over would let another user in.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
  }
}

TEST(SingleInstance, UnsentBytesAreNotReportedDelivered) {
  // A listener that takes the connection but never reads: the message cannot
  // all be handed over before the time-out.
  const QString path = SingleInstance::defaultSocketPath() + ".deaf";
  // A socket file from an earlier run would make the listen below fail.
  QLocalServer::removeServer(path);
  QLocalServer deaf;
  ASSERT_TRUE(deaf.listen(path));
  const SingleInstance sender(path);
  // Eight MiB of one-byte characters is far more than a socket buffers, so part of it is still
  // unsent when the 300 ms are over.
  EXPECT_FALSE(sender.sendToRunning({QString(8 * 1024 * 1024, u'x')}, 300));
  EXPECT_FALSE(SingleInstance(QString()).sendToRunning({"vantry://today"}, 100));
}

TEST(SingleInstance, TwoStartsAtOnceGiveOneInstance) {
  const QString path = SingleInstance::defaultSocketPath() + ".race";
  struct Start {
    QProcess process;
    QByteArray out;
  };
  // A fixed array, because the output handlers hold references to its elements, which must not
  // move.
  std::array<Start, 2> starts;
  for (int i = 0; i < 2; ++i) {
    Start &s = starts[i];
    QObject::connect(&s.process, &QProcess::readyReadStandardOutput, [&s] { s.out += s.process.readAllStandardOutput(); });
    s.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    s.process.start(QStringLiteral(INSTANCE_STARTER), {path, QStringLiteral("vantry://from/%1").arg(i)});
    ASSERT_TRUE(s.process.waitForStarted());
  }
  // Both processes are up and waiting before either is told to go, which brings their attempts as
  // close together as possible.
  for (Start &s : starts) s.process.write("go\n");
  const auto listener = [&]() -> Start * {
    for (Start &s : starts)
      if (s.out.contains("listening")) return &s;
    return nullptr;
  };
  // A start counts as having delivered only when it said so and also ended with exit code 0.
  const auto delivered = [&] {
    return std::count_if(starts.begin(), starts.end(), [](Start &s) {
      return s.process.state() == QProcess::NotRunning && s.out.contains("delivered") && s.process.exitCode() == 0;
    });
  };
  // The receiver's output can come in after the sender has ended, so its "received" line is waited
  // for too.
  ASSERT_TRUE(vantry_test::runUntil([&] { return listener() && delivered() == 1 && listener()->out.contains("received"); }, 120000))
      << starts[0].out.toStdString() << "|" << starts[1].out.toStdString();
  Start *running = listener();
  const int other = running == &starts[0] ? 1 : 0;
  EXPECT_TRUE(running->out.contains(QStringLiteral("received vantry://from/%1").arg(other).toUtf8()));

  ASSERT_TRUE(SingleInstance(path).sendToRunning({"quit"}));
  ASSERT_TRUE(vantry_test::runUntil([&] { return running->process.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(running->process.exitCode(), 0);
}

// A program of the same user that takes the lock and never listens: the start
// gives up as busy and can name the process to end.
TEST(SingleInstance, ALockHeldBySilentProgramIsBusyAndNamesItsHolder) {
  const QString path = SingleInstance::defaultSocketPath() + QStringLiteral(".held");
  SingleInstance start(path);
  // A look at the holder must not take the lock itself.
  EXPECT_FALSE(start.lockHolder()) << "nobody holds the lock yet";

  vantry_test::ServedProcess holder;
  // The shell prints "held" only once flock has the lock, so reading that line proves it is taken.
  // `cat` then keeps the lock until its input is closed.
  ASSERT_TRUE(holder.start(QStringLiteral("flock"), {path + QStringLiteral(".lock"), QStringLiteral("-c"),
                                                     QStringLiteral("echo held; exec cat")}));
  ASSERT_EQ(holder.firstLine, QStringLiteral("held"));
  // The lock is taken but nobody answers on the socket, so after 200 ms the claim ends as Busy,
  // neither listening nor delivered.
  EXPECT_EQ(start.claim({QStringLiteral("activate")}, [](const QString &) {}, 200), SingleInstance::Role::Busy);
  const auto who = start.lockHolder();
  ASSERT_TRUE(who);
  // The holder is the flock process started here, not the `cat` that runs beneath it.
  EXPECT_EQ(who->pid, holder.process.processId());
  EXPECT_EQ(who->name, QStringLiteral("flock"));
  EXPECT_EQ(QFileInfo(who->executable).fileName(), QStringLiteral("flock"));

  // Once it has gone, the start becomes the instance.
  holder.process.closeWriteChannel();
  ASSERT_TRUE(holder.process.waitForFinished(30000));
  // The same object may claim again after Busy; it now gets the lock, and the holder it reports is
  // this very process.
  EXPECT_EQ(start.claim({QStringLiteral("activate")}, [](const QString &) {}, 200), SingleInstance::Role::Listening);
  const auto self = start.lockHolder();
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, ::getpid());
}
