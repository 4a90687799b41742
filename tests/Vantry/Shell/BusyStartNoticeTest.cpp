// A start that finds the instance lock held by a process that never answers
// tells the person, in a window or a desktop notification, which process that
// is and how to end it.
#include "Shell/BusyStartNotice.h"

#include "platform/system/FakeNotificationServer.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "support/ServedProcess.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace vantry;
using Holder = platform::SingleInstance::LockHolder;

// Goes from a fully known holder down to none at all and compares title, command and detail as
// exact strings, so a change of wording or punctuation in make() has to be repeated here.
TEST(BusyStartNotice, SaysWhoHoldsTheLockAndHowToEndIt) {
  struct Row {
    const char *name;
    // Empty when no process is known to hold the lock; make() then has to leave both command and
    // detail empty.
    std::optional<Holder> holder;
    QString command;
    QString detail;
  };
  // Each missing piece shortens the detail in its own way. Without a path the parentheses go;
  // without a name the last part of the path takes its place, so /opt/x/vantry is quoted as
  // “vantry”; with neither, the sentence ends after the process number.
  const Row rows[] = {
      {"a named program", Holder{4242, QStringLiteral("sleeper"), QStringLiteral("/usr/local/bin/sleeper")},
       QStringLiteral("kill 4242"), QStringLiteral("It is process 4242, \u201Csleeper\u201D (/usr/local/bin/sleeper).")},
      {"a program whose path cannot be read", Holder{77, QStringLiteral("vantry"), QString()}, QStringLiteral("kill 77"),
       QStringLiteral("It is process 77, \u201Cvantry\u201D.")},
      {"only the path", Holder{9, QString(), QStringLiteral("/opt/x/vantry")}, QStringLiteral("kill 9"),
       QStringLiteral("It is process 9, \u201Cvantry\u201D (/opt/x/vantry).")},
      {"only the number", Holder{31, QString(), QString()}, QStringLiteral("kill 31"), QStringLiteral("It is process 31.")},
      {"nobody the lock table names", std::nullopt, QString(), QString()},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const BusyStartNotice n = BusyStartNotice::make(row.holder);
    EXPECT_EQ(n.title, QStringLiteral("Another Vantry seems to be running"));
    EXPECT_EQ(n.command, row.command);
    EXPECT_EQ(n.detail, row.detail);
    EXPECT_TRUE(n.message.startsWith(QStringLiteral("It doesn't answer, so this Vantry can't open.")));
    // The command must stand on a line of its own with a line break on both sides, so some text
    // has to follow it. With no holder there is no process to end, and the message offers logging
    // out instead.
    if (row.holder) {
      EXPECT_TRUE(n.plainText().contains(QLatin1Char('\n') + row.command + QLatin1Char('\n')));
    } else {
      EXPECT_TRUE(n.message.contains(QStringLiteral("log out and back in")));
    }
  }
}

// A true first argument leads to a notification even on xcb. Otherwise the platform name decides,
// and an empty name counts as a platform that can't show a window.
TEST(BusyStartNotice, AWindowUnlessNoneCanShow) {
  EXPECT_EQ(busyStartSurface(false, QStringLiteral("xcb")), BusyStartSurface::window);
  EXPECT_EQ(busyStartSurface(false, QStringLiteral("wayland")), BusyStartSurface::window);
  EXPECT_EQ(busyStartSurface(true, QStringLiteral("xcb")), BusyStartSurface::notification);
  EXPECT_EQ(busyStartSurface(false, QStringLiteral("offscreen")), BusyStartSurface::notification);
  EXPECT_EQ(busyStartSurface(false, QStringLiteral("minimal")), BusyStartSurface::notification);
  EXPECT_EQ(busyStartSurface(false, QString()), BusyStartSurface::notification);
}

// onClose just counts here, so the view stays up after Return and the button can still be tapped.
// Each way of closing must report exactly once, which takes the count from 1 to 2.
TEST(BusyStartNotice, TheWindowShowsTheCommandAndClosesOnOK) {
  BusyStartNoticeView view;
  view.notice = BusyStartNotice::make(Holder{4242, QStringLiteral("sleeper"), QStringLiteral("/usr/local/bin/sleeper")});
  int closes = 0;
  view.onClose = [&closes] { ++closes; };
  ui::testing::Harness h(view, {440, 200});
  EXPECT_EQ(h.find("busy-start-command").text(), QStringLiteral("kill 4242"));
  EXPECT_TRUE(matchesReference(h, "busy-start-notice", {.scale = 2}));
  h.key(Qt::Key_Return);
  EXPECT_EQ(closes, 1);
  h.tap(h.find("busy-start-ok"));
  EXPECT_EQ(closes, 2);
}

// The real program, started while a program of the same user holds its lock
// and never answers, on a platform without windows: it leaves with status 1
// after a desktop notification that names the holder.
TEST(BusyStartNotice, TheBuiltProgramNotifiesWhenAProgramHoldsItsLock) {
  // The XDG base directory specification wants a runtime directory that its owner alone can enter,
  // hence mode 0700. The vantry folder inside must exist before flock runs, because flock creates
  // the lock file but not its folder.
  QTemporaryDir runtime(QDir::homePath() + QStringLiteral("/runtime-XXXXXX"));
  ASSERT_TRUE(runtime.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
  ASSERT_TRUE(QDir().mkdir(runtime.path() + QStringLiteral("/vantry")));
  ASSERT_EQ(::chmod(QFile::encodeName(runtime.path() + QStringLiteral("/vantry")).constData(), 0700), 0);
  // The holder's name is its own choice; one that reads as markup stays text.
  const QString holderProgram = runtime.path() + QStringLiteral("/x<b>");
  // A process started through a symbolic link carries the link's name, so flock appears to the
  // program as x<b>. If flock isn't installed, the link has no target, link() fails and the test
  // stops here.
  ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("flock")), holderProgram));
  vantry_test::ServedProcess holder;
  // flock takes the lock first and then runs the shell command. The shell prints its line and
  // turns into cat, which waits for input, so the lock stays held while nobody listens for the
  // second start.
  ASSERT_TRUE(holder.start(holderProgram, {runtime.path() + QStringLiteral("/vantry/instance.sock.lock"),
                                           QStringLiteral("-c"), QStringLiteral("echo held; exec cat")}));
  // The word is printed once the lock is taken, so waiting for it rules out that the program
  // starts first and gets the lock itself.
  ASSERT_EQ(holder.firstLine, QStringLiteral("held"));

  // A message bus of the test's own keeps the notification off the person's desktop. The first
  // line the bus prints is its address, which the program gets through its environment below.
  platform::testing::PrivateNotificationBus notifications;
  ASSERT_TRUE(notifications.start()) << notifications.bus.firstLine.toStdString();
  // A server with this capability reads the body as markup, so the program has to escape the
  // holder's name. The check for &lt;b&gt; further down depends on it.
  notifications.server->capabilities << QStringLiteral("body-markup");

  QProcess start;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), notifications.bus.firstLine);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  start.setProcessEnvironment(env);
  start.start(QStringLiteral(VANTRY_BINARY), {});
  // The fake server answers on this thread's loop while the start waits for the lock.
  ASSERT_TRUE(vantry_test::runUntil([&start] { return start.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(start.exitCode(), 1);
  // Stops the test on a wrong count, because the first entry is read next. The error output is
  // streamed, and so used up, just when this check fails; otherwise it is still there for the last
  // check.
  ASSERT_EQ(notifications.server->notifies.size(), 1u) << start.readAllStandardError().toStdString();
  const auto &shown = notifications.server->notifies[0];
  EXPECT_EQ(shown.summary, QStringLiteral("Another Vantry seems to be running"));
  // flock runs its command in a child process, so cat has a number of its own. The body must name
  // flock, the process started here.
  EXPECT_TRUE(shown.body.contains(QStringLiteral("kill %1").arg(holder.process.processId()))) << shown.body.toStdString();
  EXPECT_TRUE(shown.body.contains(QStringLiteral("\u201Cx&lt;b&gt;\u201D"))) << shown.body.toStdString();
  EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("vantry"));
  EXPECT_TRUE(start.readAllStandardError().contains("Another Vantry seems to be running"));
}

}  // namespace
