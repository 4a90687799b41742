// The timer's `vantry --background` start, as the built program, in a home of
// its own with the tests' notification server on a private session bus and
// no tray (the offscreen platform has none): it rings what came due while it
// was closed (a sleep reminder among them, signed out), keeps the next
// occurrence, and ends once nothing is due soon. A start from the desktop
// with another environment takes over from it; one with the same hands over.
#include "Shell/BackgroundStart.h"

#include "platform/system/FakeNotificationServer.h"
#include "platform/system/SingleInstance.h"

#include "support/Waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

// Subtracted when a fire date is written to the store and added again when one is read back.
constexpr double kReferenceEpoch = 978307200;  // the store counts seconds from 2001

// One stored request as the app writes it, firing `inSeconds` from now.
QJsonObject storedRequest(const QString &id, const QString &title, const QJsonObject &trigger, double inSeconds) {
  // The fire date is now plus the offset, moved to the store's epoch. At Unix second 1700000000 an
  // offset of -60 gives 721692740, a request that came due a minute ago.
  return {{QStringLiteral("identifier"), id},
          {QStringLiteral("content"), QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("body"), QString()}}},
          {QStringLiteral("trigger"), trigger},
          {QStringLiteral("fireDate"), double(QDateTime::currentSecsSinceEpoch()) + inSeconds - kReferenceEpoch}};
}

// Gives each test its own home and notification bus and points the program at both through its
// environment. The notification server lives in the test process, so waiting for the program has
// to keep the event loop turning; a blocking wait would leave its notifications unanswered.
class BackgroundStartRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(fake_.start()) << fake_.bus.firstLine.toStdString();
    QDir().mkpath(home_.filePath(QStringLiteral("run")));
    // A runtime directory must be open to its owner alone, and mkpath leaves the mode to the
    // umask, so it is set explicitly.
    QFile::setPermissions(home_.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString store() const { return home_.filePath(QStringLiteral("state/vantry/notifications.json")); }
  // Replaces the whole store, since opening with WriteOnly truncates the file. A test that runs
  // several rounds therefore starts each one with just the requests given here.
  void writeStore(const QJsonArray &pending) {
    QDir().mkpath(QFileInfo(store()).absolutePath());
    QFile f(store());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("pending"), pending}}).toJson());
  }
  // A missing file, broken JSON or an absent "pending" all give an empty array, so such a case
  // shows up in the caller's size check.
  QJsonArray readStore() const {
    QFile f(store());
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("pending")).toArray()
                                       : QJsonArray();
  }
  QProcessEnvironment environment(const QString &backend) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The display variables go so that the program cannot reach the desktop the tests run on, and
    // the backend ones so that a value set on this machine does not leak in. The caller's backend
    // is put in further down.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "VANTRY_BACKEND_URL", "VANTRY_BACKEND_ANON_KEY"})
      env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home_.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), fake_.bus.firstLine);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // With no backend given the variable stays absent rather than being set to an empty text.
    if (!backend.isEmpty()) env.insert(QStringLiteral("VANTRY_BACKEND_URL"), backend);
    return env;
  }
  // A failed ASSERT returns only from this helper and not from the test, so callers check
  // HasFatalFailure() right after it.
  void start(QProcess &app, const QStringList &arguments, const QString &backend = {}) {
    app.setProcessEnvironment(environment(backend));
    // The program's error output appears among the test's own, while its standard output is
    // dropped.
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.start(QStringLiteral(VANTRY_PROGRAM), arguments);
    ASSERT_TRUE(app.waitForStarted());
  }
  // Until the process ends, with the event loop turning for the server here.
  static bool ended(QProcess &app, int timeoutMs) {
    return vantry_test::runUntil([&app] { return app.state() == QProcess::NotRunning; }, timeoutMs);
  }
  // Asks politely first and kills after ten seconds. The last wait collects a killed process, so
  // the QProcess is not destroyed while its program still runs.
  static void endIfRunning(QProcess &app) {
    if (app.state() == QProcess::NotRunning) return;
    app.terminate();
    if (!app.waitForFinished(10000)) app.kill();
    app.waitForFinished();
  }
  // The same socket path the started program uses below its XDG_RUNTIME_DIR. The tests use it only
  // to ask which process holds the lock.
  platform::SingleInstance instance() const {
    return platform::SingleInstance(home_.filePath(QStringLiteral("run/vantry/instance.sock")));
  }

  QTemporaryDir home_{QDir::homePath() + QStringLiteral("/background-XXXXXX")};
  platform::testing::PrivateNotificationBus fake_;
};

TEST_F(BackgroundStartRun, RingsWhatCameDueKeepsTheNextOccurrenceAndEnds) {
  // The daily request gets the hour and minute of a minute ago, so today's occurrence has just
  // passed and the next one is tomorrow.
  const QDateTime minuteAgo = QDateTime::currentDateTime().addSecs(-60);
  const QJsonObject daily{{QStringLiteral("kind"), QStringLiteral("calendar")},
                          {QStringLiteral("repeats"), true},
                          {QStringLiteral("hour"), minuteAgo.time().hour()},
                          {QStringLiteral("minute"), minuteAgo.time().minute()}};
  const QJsonObject once{{QStringLiteral("kind"), QStringLiteral("interval")}, {QStringLiteral("interval"), 60}};
  writeStore({storedRequest(QStringLiteral("alarm-00000000-0000-0000-0000-0000000C1C1C-morning"),
                            QStringLiteral("☀️ Good morning"), daily, -60),
              storedRequest(QStringLiteral("plain"), QStringLiteral("Plain"), once, -60)});
  QProcess app;
  start(app, {QStringLiteral("--background")});
  if (HasFatalFailure()) return;
  // No tray and nothing due soon: it ends by itself once both have rung.
  const bool endedItself = ended(app, 60000);
  // The outcome was noted before this call, so a program that has to be stopped here is not taken
  // for one that ended by itself. Nothing is left running if a check below fails.
  endIfRunning(app);
  EXPECT_TRUE(endedItself) << "the background start without a tray kept running";
  EXPECT_EQ(app.exitCode(), 0);
  QStringList summaries;
  for (const auto &n : fake_.server->notifies) summaries << n.summary;
  // Both came due at the same time, so the order in which they ring is not fixed; sorting makes
  // the comparison independent of it.
  summaries.sort();
  EXPECT_EQ(summaries, (QStringList{QStringLiteral("Plain"), QStringLiteral("☀️ Good morning")}));
  const QJsonArray left = readStore();
  // The one-time request is gone after ringing, and the repeating one stays with a new fire date.
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0].toObject().value(QStringLiteral("identifier")).toString(),
            QStringLiteral("alarm-00000000-0000-0000-0000-0000000C1C1C-morning"));
  const double next = left[0].toObject().value(QStringLiteral("fireDate")).toDouble() + kReferenceEpoch;
  // A day less the minute already passed is 86340 seconds. The 120 seconds of slack cover the time
  // the program ran and the seconds dropped by a trigger that knows only hour and minute.
  EXPECT_NEAR(next - double(QDateTime::currentSecsSinceEpoch()), 24 * 3600 - 60, 120);
}

TEST_F(BackgroundStartRun, ADesktopStartTakesOverFromAnotherEnvironmentAndHandsOverToTheSame) {
  // Both rounds start the same background program; only the backend address of the desktop start
  // differs, and it decides which of the two processes stays.
  for (const bool sameEnvironment : {false, true}) {
    SCOPED_TRACE(sameEnvironment ? "the same environment" : "another environment");
    // Something due within the timer's period keeps the background start running.
    const QJsonObject once{{QStringLiteral("kind"), QStringLiteral("interval")}, {QStringLiteral("interval"), 60}};
    writeStore({storedRequest(QStringLiteral("soon"), QStringLiteral("Soon"), once, 45)});
    QProcess background, desktop;
    start(background, {QStringLiteral("--background")}, QStringLiteral("http://127.0.0.1:9/user-manager"));
    if (HasFatalFailure()) return;
    // The desktop start may come only once the background one holds the lock, otherwise either
    // could get it first. Comparing the process id also rules out a holder from the round before.
    ASSERT_TRUE(vantry_test::runUntil([&] {
      const auto holder = instance().lockHolder();
      return holder && holder->pid == background.processId();
    }));
    start(desktop, {}, sameEnvironment ? QStringLiteral("http://127.0.0.1:9/user-manager") : QStringLiteral("http://127.0.0.1:9/desktop"));
    if (HasFatalFailure()) return;
    if (sameEnvironment) {
      // Handed over: the new start leaves, the running one opens its window.
      EXPECT_TRUE(ended(desktop, 30000));
      EXPECT_EQ(desktop.exitCode(), 0);
      // Ending the new start is only half of a handover: the one that was running must still be
      // there.
      EXPECT_EQ(background.state(), QProcess::Running);
    } else {
      EXPECT_TRUE(ended(background, 30000)) << "the background start of another environment did not end";
      // It is not enough that the old process has ended; the new one must also have taken the
      // lock, which can happen a little later.
      EXPECT_TRUE(vantry_test::runUntil([&] {
        const auto holder = instance().lockHolder();
        return holder && holder->pid == desktop.processId();
      })) << "the desktop start did not take over";
    }
    // Both must be gone before the next round, which writes the store again and waits for a new
    // holder of the lock.
    endIfRunning(desktop);
    endIfRunning(background);
  }
}

TEST(BackgroundStart, EndsOnlyWhenNothingIsDueWithinTheTimersPeriod) {
  const platform::Date now = platform::Date::fromUnixSeconds(1700000000);
  // Ending needs three things together: no visible window, a settled start and nothing due soon. A
  // request an hour away can be left to a later start, one 30 seconds away cannot, and with none
  // at all there is nothing to wait for.
  const struct {
    bool visible, settled;
    std::optional<double> dueIn;
    bool ends;
  } rows[] = {
      {false, true, std::nullopt, true}, {false, true, 3600, true},     {false, true, 30, false},
      {false, false, std::nullopt, false}, {true, true, std::nullopt, false},
  };
  for (const auto &row : rows) {
    const std::optional<platform::Date> due =
        row.dueIn ? std::optional(now.addingTimeInterval(*row.dueIn)) : std::nullopt;
    EXPECT_EQ(BackgroundStart::mayEnd(row.visible, row.settled, due, now), row.ends);
  }
  QProcessEnvironment a, b;
  a.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
  a.insert(QStringLiteral("VANTRY_BACKEND_URL"), QStringLiteral("https://one.example"));
  a.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
  // The copy first differs only in TERM, which must not count, and then also in the backend
  // address, which must. That comparison decides between handing over and taking over.
  b = a;
  b.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
  EXPECT_EQ(BackgroundStart::environmentThatMatters(a), BackgroundStart::environmentThatMatters(b));
  b.insert(QStringLiteral("VANTRY_BACKEND_URL"), QStringLiteral("https://two.example"));
  EXPECT_NE(BackgroundStart::environmentThatMatters(a), BackgroundStart::environmentThatMatters(b));
}

}  // namespace
}  // namespace vantry::testing
