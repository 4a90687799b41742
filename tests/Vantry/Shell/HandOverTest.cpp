// A second start that only hands a link to the running app reads nothing it
// does not need: with a session bus that never answers (a terminal outside the
// desktop's session, a keyring that hangs) it still delivers and ends.
#include "support/ServedProcess.h"
#include "support/Waits.h"

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(HandOver, ASecondStartDeliversItsLinkWithoutTheKeyring) {
  QTemporaryDir runtime(QDir::homePath() + QStringLiteral("/runtime-XXXXXX"));
  ASSERT_TRUE(runtime.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
  ASSERT_TRUE(QDir().mkdir(runtime.path() + QStringLiteral("/vantry")));
  ASSERT_EQ(::chmod(QFile::encodeName(runtime.path() + QStringLiteral("/vantry")).constData(), 0700), 0);

  // The running app: as far as its single-instance step, printing what it is handed.
  vantry_test::ServedProcess running;
  running.process.setProcessChannelMode(QProcess::SeparateChannels);
  running.process.start(QStringLiteral(INSTANCE_STARTER),
                        {runtime.path() + QStringLiteral("/vantry/instance.sock"), QStringLiteral("first")});
  ASSERT_TRUE(running.process.waitForStarted());
  running.process.write("go\n");
  ASSERT_TRUE(vantry_test::runUntil([&] { return running.process.canReadLine(); }));
  ASSERT_EQ(running.process.readLine().trimmed(), "listening");

  // A bus that takes connections and never says a word.
  QLocalServer silentBus;
  ASSERT_TRUE(silentBus.listen(runtime.path() + QStringLiteral("/silent-bus")));

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + silentBus.fullServerName());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(env);
  second.start(QStringLiteral(VANTRY_BINARY), {QStringLiteral("vantry://today")});
  // Generous: a start that waits for the bus waits for good.
  const bool ended = vantry_test::runUntil([&] { return second.state() == QProcess::NotRunning; }, 20000);
  if (!ended) second.kill(), second.waitForFinished();
  ASSERT_TRUE(ended) << "the second start was still running: " << second.readAllStandardError().toStdString();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  ASSERT_TRUE(vantry_test::runUntil([&] { return running.process.canReadLine(); }));
  EXPECT_EQ(running.process.readLine().trimmed(), "received vantry://today");
}

}  // namespace
