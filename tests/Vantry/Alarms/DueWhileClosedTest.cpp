// A reminder that came due while Vantry was closed rings at the next start (the
// user timer's `--background` one): one Notify on the tests' notification
// server, whatever the start then plans again (the habit's sleep times of a
// restored session, before the first turn of the event loop or after the
// popup went out, or none when signed out), and the store keeps the next
// occurrence.
#include "AlarmsTestSupport.h"

#include "Health/AppNotificationCoordinator.h"
#include "platform/system/FakeNotificationServer.h"

#include "support/Waits.h"

#include <QCoreApplication>

namespace vantry::testing {
namespace {

enum class Kind { morning, bedtime, wakeAlarm, plain };
// When the start hands the alarms the sleep habit's times.
enum class Session { signedInAtOnce, signedInLater, signedOut };

struct Row {
  Kind kind;
  const char *title;
};

class DueWhileClosed : public AlarmTest {
 protected:
  // The first run, at 05:00, plans the request due at 06:00; then it ends.
  void planInFirstRun(Kind kind) {
    platform::Clock::setFixed(at(5, 5, 0));
    switch (kind) {
      case Kind::morning: manager().applyHabitSleepTimes(QStringLiteral("22:00"), QStringLiteral("06:00")); break;
      case Kind::bedtime: manager().setSleepSchedule({6, 0, 14, 0, true}); break;
      case Kind::wakeAlarm: manager().setSleepSchedule({22, 0, 6, 0, true}); break;
      case Kind::plain: {
        platform::NotificationRequest r;
        r.identifier = QStringLiteral("plain-reminder");
        r.content.title = QStringLiteral("Plain reminder");
        r.trigger = platform::NotificationTrigger::afterInterval(3600);
        center().add(r);
        break;
      }
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(center().nextFireDate(dueId(kind)) == at(5, 6, 0)) << dueId(kind).toStdString();
  }
  static QString dueId(Kind kind) {
    switch (kind) {
      case Kind::morning: return prefixOf(AlarmManager::morningReminderID) + QStringLiteral("morning");
      case Kind::bedtime: return prefixOf(AlarmManager::bedtimeReminderID) + QStringLiteral("bedtime");
      case Kind::wakeAlarm: return prefixOf(AlarmManager::wakeAlarmID) + QStringLiteral("next-0");
      case Kind::plain: return QStringLiteral("plain-reminder");
    }
    return {};
  }
  // What the habit controller hands the alarms once it knows the session.
  static void syncHabitTimes(Kind kind, Session session) {
    if (session == Session::signedOut) {
      manager().applyHabitSleepTimes(std::nullopt, std::nullopt);
      return;
    }
    const bool bedAtSix = kind == Kind::bedtime;
    manager().applyHabitSleepTimes(bedAtSix ? QStringLiteral("06:00") : QStringLiteral("22:00"),
                                   bedAtSix ? QStringLiteral("14:00") : QStringLiteral("06:00"));
  }
};

TEST_F(DueWhileClosed, RingsOnceAtTheNextStartAndTheStoreKeepsTheNextOccurrence) {
  const Row rows[] = {{Kind::morning, "☀️ Good morning"},
                      {Kind::bedtime, "🌙 Bedtime"},
                      {Kind::wakeAlarm, "⏰ Wake up"},
                      {Kind::plain, "Plain reminder"}};
  for (const Row &row : rows) {
    for (const Session session : {Session::signedInAtOnce, Session::signedInLater, Session::signedOut}) {
      SCOPED_TRACE(std::string(row.title) + " session " + std::to_string(int(session)));
      AlarmTest::SetUp();
      planInFirstRun(row.kind);
      if (HasFatalFailure()) return;

      // The next start, a second after the moment, as the timer's is.
      platform::Clock::setFixed(at(5, 6, 0, 1));
      platform::testing::PrivateNotificationBus fake;
      ASSERT_TRUE(fake.start()) << fake.bus.firstLine.toStdString();
      AlarmManager::resetSharedForTesting();
      platform::NotificationCenter::restartWithDBusBackendForTesting(fake.appBus());
      center().setAppActiveProvider([] { return false; });
      AppNotificationCoordinator::install();
      manager();
      if (session != Session::signedInLater) syncHabitTimes(row.kind, session);
      ASSERT_TRUE(vantry_test::runUntil([&] { return !fake.server->notifies.empty(); }));
      if (session == Session::signedInLater) syncHabitTimes(row.kind, session);
      QCoreApplication::processEvents();
      ASSERT_EQ(fake.server->notifies.size(), 1u);
      EXPECT_EQ(fake.server->notifies[0].summary, QString::fromUtf8(row.title));
      EXPECT_TRUE(fake.server->closed.empty());

      // What the store holds for the next run.
      platform::NotificationCenter::restartWithMemoryBackendForTesting();
      switch (row.kind) {
        case Kind::morning:
        case Kind::bedtime: EXPECT_TRUE(center().nextFireDate(dueId(row.kind)) == at(6, 6, 0)); break;
        case Kind::wakeAlarm:
          // The ringing goes on: the rest of the burst, two seconds apart.
          EXPECT_FALSE(center().nextFireDate(dueId(row.kind)));
          EXPECT_TRUE(center().nextFireDate(prefixOf(AlarmManager::wakeAlarmID) + QStringLiteral("next-1")) ==
                      at(5, 6, 0, 2));
          break;
        case Kind::plain: EXPECT_FALSE(center().nextFireDate(dueId(row.kind))); break;
      }
      center().setDelegate(nullptr);
      platform::NotificationCenter::useMemoryBackendForTesting();
    }
  }
}

}  // namespace
}  // namespace vantry::testing
