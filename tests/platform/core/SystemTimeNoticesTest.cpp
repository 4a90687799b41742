// The day change after a suspend: the midnight timer does not count time
// asleep, so logind's wake signal (played on a private bus) re-checks the day.
#include "platform/core/Calendar.h"
#include "platform/core/SystemTimeNotices.h"

#include "support/ServedProcess.h"

#include <QDBusConnection>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::SystemTimeNotices;

TEST(SystemTimeNotices, WakingPastMidnightDeliversTheDayChange) {
  QTemporaryDir dir(QDir::homePath() + QStringLiteral("/bus-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  vantry_test::ServedProcess bus;
  ASSERT_TRUE(bus.startBus(dir.path())) << bus.firstLine.toStdString();
  QDBusConnection connection = QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("time-notices-test"));
  ASSERT_TRUE(connection.isConnected());

  // Noon: the midnight timer is an hour away at the least, so only the wake can tell.
  platform::Clock::setFixed(platform::Calendar::startOfDay(platform::Date::now()).addingTimeInterval(12 * 3600));
  SystemTimeNotices &notices = SystemTimeNotices::shared();  // today is the day of the last notice
  int dayChanges = 0;
  const int token = notices.observe([&](SystemTimeNotices::Kind kind) {
    if (kind == SystemTimeNotices::Kind::DayChanged) ++dayChanges;
  });
  ASSERT_TRUE(notices.watchSleep(connection));

  // Asleep through the night.
  platform::Clock::advance(20 * 3600);
  vantry_test::ServedProcess logind;
  ASSERT_TRUE(logind.start(QStringLiteral(LOGIND_SERVICE), {bus.firstLine}));
  ASSERT_EQ(logind.firstLine, "sent");
  EXPECT_TRUE(vantry_test::runUntil([&] { return dayChanges == 1; }));

  notices.removeObserver(token);
  QDBusConnection::disconnectFromBus(QStringLiteral("time-notices-test"));
  platform::Clock::useSystem();
}
