// The systemd user timer that stands in for delivery while Vantry is closed,
// against a fake user manager on a private bus: the unit files written, moved
// and removed, and the manager's calls.
#include "platform/core/Calendar.h"
#include "platform/core/Log.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/NotificationWakeTimer.h"

#include "support/ServedProcess.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Plays the user manager: answers and records every call.
class FakeUserManager : public QDBusVirtualObject {
 public:
  // One entry per call, the member name followed by its arguments, such as `StopUnit
  // vantry-notifications.timer replace`.
  QStringList calls;
  // While this is empty, RestartUnit succeeds like any other call; the other members are never
  // refused.
  QString refuseRestarts;  // an error name RestartUnit answers with
  QString introspect(const QString &) const override { return {}; }
  // The call is recorded before it is answered, so a test that waits for a number of calls may go
  // on before the caller has its reply. Returning true tells QtDBus that the message was dealt
  // with.
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    QStringList args;
    for (const QVariant &a : message.arguments()) args << a.toString();
    // Trimmed because a call without arguments, such as Reload, would otherwise keep a trailing
    // space.
    calls << (message.member() + QLatin1Char(' ') + args.join(QLatin1Char(' '))).trimmed();
    if (message.member() == QLatin1String("RestartUnit") && !refuseRestarts.isEmpty())
      connection.send(message.createErrorReply(refuseRestarts, QStringLiteral("Unit vantry-notifications.timer not found.")));
    else connection.send(message.createReply());
    return true;
  }
};

QString readFile(const QString &path) {
  // A missing file reads as empty text, so the checks on its contents fail instead of the test
  // stopping here.
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class NotificationWakeTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The bus prints its address as its first line, and every connection in these tests is opened
    // with that address.
    ASSERT_TRUE(bus.startBus(dir.path())) << bus.firstLine.toStdString();
    QDBusConnection managerBus = QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("fake-user-manager"));
    // The object is in place before the name is claimed, so nobody can find the service and get no
    // answer from it.
    ASSERT_TRUE(managerBus.registerVirtualObject(QStringLiteral("/org/freedesktop/systemd1"), &manager));
    ASSERT_TRUE(managerBus.registerService(QStringLiteral("org.freedesktop.systemd1")));
    // A fixed 06:00 makes the moments written to the unit files predictable.
    Clock::setFixed(*Calendar::date(2024, 3, 5, 6, 0));
    NotificationCenter::useMemoryBackendForTesting();
  }
  void TearDown() override {
    // The observer refers to a timer local to the test body, which no longer exists, so it goes
    // before anything can change the schedule again.
    NotificationCenter::current().setPendingScheduleObserver({});
    Clock::useSystem();
    // QtDBus keeps connections by name and hands back an existing one for the same name. Without
    // this, the next test would be given a link to a bus that has ended.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-user-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("timer-app"));
  }
  QString timerPath() const { return NotificationWakeTimer::unitDirectory() + QStringLiteral("/vantry-notifications.timer"); }
  QString sessionTimerPath() const {
    return NotificationWakeTimer::unitDirectory() + QStringLiteral("/vantry-notifications-session.timer");
  }

  // Declared before the bus that runs in it, and so destroyed after it: the folder is deleted only
  // when the bus process object is gone.
  QTemporaryDir dir{QDir::homePath() + QStringLiteral("/wake-timer-XXXXXX")};
  vantry_test::ServedProcess bus;
  FakeUserManager manager;
};

TEST_F(NotificationWakeTimerTest, FollowsTheEarliestPendingRequest) {
  // The program path contains a space on purpose, so that the quoting in the service file is put
  // to the test below.
  NotificationWakeTimer timer(QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("timer-app")),
                              QStringLiteral("/opt/my apps/vantry"));
  NotificationCenter &center = NotificationCenter::current();
  // An empty value means that nothing is pending any more, which is what makes the timer take its
  // files away.
  center.setPendingScheduleObserver([&timer](std::optional<Date> when) { timer.update(when); });
  EXPECT_FALSE(QFile::exists(timerPath()));

  NotificationRequest bedtime;
  bedtime.identifier = QStringLiteral("bedtime");
  bedtime.trigger = NotificationTrigger::atCalendar(22, 30, std::nullopt, true);
  center.add(bedtime);
  ASSERT_TRUE(vantry_test::runUntil([this] { return manager.calls.size() == 3; }));
  // The reload has to come first, as the manager would otherwise restart the timers from what it
  // had read before the files changed.
  EXPECT_EQ(manager.calls, (QStringList{QStringLiteral("Reload"),
                                        QStringLiteral("RestartUnit vantry-notifications.timer replace"),
                                        QStringLiteral("RestartUnit vantry-notifications-session.timer replace")}));
  // The moment is written with its zone named, so the unit means the same instant whatever zone
  // the manager runs in.
  const QString expectedMoment =
      Calendar::date(2024, 3, 5, 22, 30)->toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  const QString timerText = readFile(timerPath());
  EXPECT_TRUE(timerText.contains(QStringLiteral("OnCalendar=") + expectedMoment + QStringLiteral(" UTC\n")));
  // Without this, systemd may fire a timer up to a minute late, to group wake-ups.
  EXPECT_TRUE(timerText.contains(QStringLiteral("AccuracySec=1s\n")));
  EXPECT_TRUE(timerText.contains(QStringLiteral("Persistent=true\n")));
  // Enabled, so a reboot or a logout keeps it.
  EXPECT_TRUE(timerText.contains(QStringLiteral("[Install]\nWantedBy=timers.target\n")));
  const QString link = NotificationWakeTimer::unitDirectory() + QStringLiteral("/timers.target.wants/vantry-notifications.timer");
  // The link in the `wants` folder is what enables a unit. The calls above contain no request to
  // enable it, so the timer has to make the link itself.
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(timerPath()).absoluteFilePath());
  // The same moment for the graphical session: what came due while the
  // machine was off or before the desktop was up fires once it is.
  const QString sessionText = readFile(sessionTimerPath());
  EXPECT_TRUE(sessionText.contains(QStringLiteral("OnCalendar=") + expectedMoment + QStringLiteral(" UTC\n")));
  // A timer starts the service of its own name unless told otherwise; the session timer therefore
  // has to name the service both timers share.
  EXPECT_TRUE(sessionText.contains(QStringLiteral("Persistent=true\nUnit=vantry-notifications.service\n")));
  EXPECT_TRUE(sessionText.contains(QStringLiteral("PartOf=graphical-session.target\nAfter=graphical-session.target\n")));
  EXPECT_TRUE(sessionText.contains(QStringLiteral("[Install]\nWantedBy=graphical-session.target\n")));
  const QString sessionLink =
      NotificationWakeTimer::unitDirectory() + QStringLiteral("/graphical-session.target.wants/vantry-notifications-session.timer");
  EXPECT_EQ(QFileInfo(sessionLink).symLinkTarget(), QFileInfo(sessionTimerPath()).absoluteFilePath());
  const QString service = readFile(NotificationWakeTimer::unitDirectory() + QStringLiteral("/vantry-notifications.service"));
  // The command line is split at spaces, so the program needs quotes here, whereas the condition
  // on its path takes the rest of the line as it is.
  EXPECT_TRUE(service.contains(QStringLiteral("ExecStart=\"/opt/my apps/vantry\" --background\n")));
  // Skipped without a display, and once the program is gone.
  EXPECT_TRUE(service.contains(QStringLiteral("ConditionPathExists=/opt/my apps/vantry\n")));
  // The bar makes the conditions alternatives: either an X11 or a Wayland display is enough.
  EXPECT_TRUE(service.contains(QStringLiteral("ConditionEnvironment=|DISPLAY\nConditionEnvironment=|WAYLAND_DISPLAY\n")));
  EXPECT_TRUE(service.contains(QStringLiteral("PartOf=graphical-session.target\n")));

  // An earlier request moves it.
  NotificationRequest soon = bedtime;
  soon.identifier = QStringLiteral("soon");
  // Ninety seconds after 06:00 is 06:01:30, well before 22:30, so both timers must move to it.
  soon.trigger = NotificationTrigger::afterInterval(90);
  center.add(soon);
  ASSERT_TRUE(vantry_test::runUntil([this] { return manager.calls.size() == 6; }));
  const QString moved = Calendar::date(2024, 3, 5, 6, 1, 30)->toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  EXPECT_TRUE(readFile(timerPath()).contains(moved));
  EXPECT_TRUE(readFile(sessionTimerPath()).contains(moved));

  // Nothing pending: stopped and removed.
  center.removePendingNotificationRequests({QStringLiteral("soon"), QStringLiteral("bedtime")});
  ASSERT_TRUE(vantry_test::runUntil([this] { return manager.calls.size() == 9; }));
  // The last three calls, after three for each of the two updates. Here the reload comes last,
  // once the units have been stopped.
  EXPECT_EQ(manager.calls.mid(6), (QStringList{QStringLiteral("StopUnit vantry-notifications.timer replace"),
                                               QStringLiteral("StopUnit vantry-notifications-session.timer replace"),
                                               QStringLiteral("Reload")}));
  EXPECT_FALSE(QFile::exists(timerPath()));
  EXPECT_FALSE(QFile::exists(sessionTimerPath()));
  // exists() follows a link and so reports a dangling one as absent; the second check catches a
  // link left behind without its target.
  EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(sessionLink) || QFileInfo(sessionLink).isSymLink());
}

TEST_F(NotificationWakeTimerTest, OnlyAMissingManagerIsReportedAndOnlyOnce) {
  QStringList lines;
  // Only the line about the missing manager is collected. The sink refers to a local, so the
  // previous one must be put back before the test ends.
  const LogSink previous = setLogSink([&lines](LogLevel, const QString &line) {
    if (line.contains(QLatin1String("no systemd user manager"))) lines << line;
  });
  // A manager that answers with an error (the timer was removed before the
  // restart landed) is still a manager.
  manager.refuseRestarts = QStringLiteral("org.freedesktop.systemd1.NoSuchUnit");
  {
    NotificationWakeTimer timer(QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("timer-app")),
                                QStringLiteral("/usr/bin/vantry"));
    timer.update(Clock::now().addingTimeInterval(60));
    // A reload and two restarts: the refusal of the first restart does not keep the second from
    // being sent.
    ASSERT_TRUE(vantry_test::runUntil([this] { return manager.calls.size() == 3; }));
    timer.update(std::nullopt);
    ASSERT_TRUE(vantry_test::runUntil([this] { return manager.calls.size() == 6; }));
  }
  EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
  // No manager on the bus: said once, however often the timer moves.
  QDBusConnection::disconnectFromBus(QStringLiteral("fake-user-manager"));
  // A connection name of its own, because "timer-app" is still registered and would be handed
  // back.
  NotificationWakeTimer timer(QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("timer-app-2")),
                              QStringLiteral("/usr/bin/vantry"));
  timer.update(Clock::now().addingTimeInterval(60));
  // The first failed update has to produce the line; the two updates after it fail as well and
  // must add none.
  ASSERT_TRUE(vantry_test::runUntil([&lines] { return !lines.isEmpty(); }));
  timer.update(Clock::now().addingTimeInterval(120));
  timer.update(std::nullopt);
  // Answers come in order: once the bus answered a later call, the earlier
  // errors are in, and the event loop hands them over.
  QDBusConnection app = QDBusConnection(QStringLiteral("timer-app-2"));
  // Addressed to the bus itself, which answers although no manager is left, and blocking, so it
  // holds the test until that answer is in.
  app.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(lines.size(), 1);
  setLogSink(previous);
  // TearDown closes only the names it knows, so this connection is closed here.
  QDBusConnection::disconnectFromBus(QStringLiteral("timer-app-2"));
}

}  // namespace
}  // namespace platform
