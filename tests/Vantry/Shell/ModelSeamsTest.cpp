// The seams the shell installs for the habit model: each reaches the group
// that serves it (the backend's tables, the friends list, the alarms, the
// location gate, the widget's rows, last night's sleep, the day reports' upload).
// Left at its silent default, a table call fails, a read finds nothing and a
// hook changes nothing: every check fails.
#include "Shell/SessionSubscribers.h"

#include "Backend/RemoteDataCache.h"
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitSeams.h"
#include "Social/DayReportStore.h"
#include "Verification/VerificationJobQueue.h"
#include "Health/AlarmManager.h"
#include "Social/SharingService.h"

#include "Vantry/Backend/BackendTestSupport.h"
#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "platform/core/Calendar.h"
#include "platform/core/Date.h"
#include "platform/core/Json.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

class ModelSeams : public BackendTest {};

TEST_F(ModelSeams, EverySeamReachesTheGroupThatServesIt) {
  HabitSeams::resetForTesting();
  installModelSeams();
  const HabitSeams &seams = HabitSeams::installed();
  const fake::FakeUser &me = signIn();
  const QString myId = me.id;

  // The table API, both ways.
  const QString entry = newUuid();
  const QByteArray row = platform::json::compact(QJsonObject{
      {"id", entry}, {"user_id", myId}, {"habit_id", newUuid()}, {"day", "2026-01-05"}, {"amount", 1}, {"target", 2}});
  EXPECT_TRUE(await(seams.post(QStringLiteral("habit_entries"), row, std::nullopt)).ok());
  EXPECT_TRUE(await(seams.get(QStringLiteral("habit_entries"), {{QStringLiteral("id"), QStringLiteral("eq.") + entry}})).ok());
  EXPECT_TRUE(await(seams.patch(QStringLiteral("habit_entries"), {{QStringLiteral("id"), QStringLiteral("eq.") + entry}},
                                platform::json::compact(QJsonObject{{"amount", 2}})))
                  .ok());
  const std::vector<QJsonObject> &entries = server.tables().rows(QStringLiteral("habit_entries"));
  EXPECT_TRUE(entries.size() == 1 && entries[0].value("amount").toInt() == 2);
  EXPECT_TRUE(await(seams.remove(QStringLiteral("habit_entries"), {{QStringLiteral("id"), QStringLiteral("eq.") + entry}})).ok());
  EXPECT_TRUE(server.tables().rows(QStringLiteral("habit_entries")).empty());

  // Verification records and day reports go through the sharing service.
  VerificationDayRow record;
  record.id = newUuid();
  record.userId = myId;
  record.habitId = newUuid();
  record.timestamp = platform::Date::now();
  server.tables().insert(QStringLiteral("habits"),
                         QJsonObject{{"id", record.habitId}, {"user_id", myId}, {"verification_method_type", "manual"}});
  EXPECT_TRUE(await(seams.uploadVerificationRows({record})));
  EXPECT_EQ(server.tables().rows(QStringLiteral("verification_records")).size(), 1u);
  EXPECT_EQ(await(seams.fetchVerificationRecords(myId)).size(), 1u);
  await(seams.deleteVerificationRecords(record.id));
  EXPECT_TRUE(server.tables().rows(QStringLiteral("verification_records")).empty());
  server.clearLog();
  await(seams.fetchDayReports(myId, std::nullopt));
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/day_reports")), 1);

  // A friend's name comes from the friends list.
  Friend f;
  f.id = newUuid();
  f.userId = myId;
  f.friendId = QStringLiteral("friend-1");
  f.friendUsername = QStringLiteral("Bo");
  sharing().friends.set({f});
  EXPECT_EQ(seams.friendName(QStringLiteral("friend-1"), myId), QStringLiteral("Bo"));
  EXPECT_EQ(seams.friendName(QStringLiteral("stranger"), myId), std::nullopt);

  // The alarms keep the sleep habit's times, and forget them.
  seams.applySleepTimes(QStringLiteral("22:30"), QStringLiteral("07:00"));
  EXPECT_EQ(AlarmManager::shared().habitSleepTimes.get(),
            (AlarmManager::SleepTimes{QStringLiteral("22:30"), QStringLiteral("07:00")}));
  seams.clearSleepTimes();
  EXPECT_FALSE(AlarmManager::shared().habitSleepTimes.get());

  // A habit that verifies by location opens the location gate.
  const std::vector<UserHabit> habits{makeHabit(QStringLiteral("Go to the gym"), VerificationType::location),
                                      makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L"))};
  seams.syncLocationAccess(true, habits);
  EXPECT_TRUE(defaults().boolValue(QStringLiteral("location_access_allowed")));
  seams.syncLocationAccess(false, habits);
  EXPECT_FALSE(defaults().boolValue(QStringLiteral("location_access_allowed")));

  // The today widget gets a row for the water habit.
  EXPECT_FALSE(seams.widgetItems(habits, platform::Date::now()).empty());

  // Last night comes from the user's cached day reports when the sleep pages have none.
  const platform::Date today = platform::Calendar::startOfDay(platform::Date::now());
  DayReport night;
  night.day = dayKeyString(today);
  night.sleepStart = today.addingTimeInterval(-2 * 3600);
  night.wakeAt = today.addingTimeInterval(6 * 3600);
  RemoteDataCache::shared().saveList(std::vector<DayReport>{night}, QStringLiteral("day_reports"), myId,
                                     [](const DayReport &r) { return r.toJson(); });
  const std::optional<LastNight> last = seams.lastNightSleep(QStringLiteral("22:30"), QStringLiteral("07:00"));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->asleep, *night.sleepStart);
  EXPECT_EQ(last->woke, night.wakeAt);

  // The day reports of a graded recording go out to the backend.
  VerificationJob job;
  job.recordedAt = today.addingTimeInterval(9 * 3600);
  job.endedAt = job.recordedAt.addingTimeInterval(120);
  job.status = VerificationJob::Status::verified;
  job.verdict = VerificationJob::Verdict{QUuid::createUuid(), QStringLiteral("Reading"), {}};
  VerificationJobQueue::shared().jobs.set({job});
  DayReportStore::shared().loadForUser(myId);
  server.clearLog();
  await(seams.publishDayReports());
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/day_reports")), 1);
  EXPECT_TRUE(waitForBackgroundWork());
  DayReportStore::resetSharedForTesting();
  VerificationJobQueue::resetSharedForTesting();
}

}  // namespace
}  // namespace vantry::testing
