// What the habit model, and the verification queue above it, ask of the model
// groups above them: the backend's tables (the sharing service), the day
// reports' store, the sensor hub's sleep reading, the alarms, the location
// gate and the today widget's rows. The shell installs them at start-up
// (installModelSeams); until then a table call fails, a read finds nothing
// and a hook does nothing, as in a program without those groups.
#pragma once

#include "Habits/DayReport.h"
#include "Habits/FriendVerificationRecord.h"
#include "Habits/HabitWidgetSnapshot.h"
#include "Habits/SleepGoalSummary.h"
#include "Habits/UserHabit.h"
#include "Backend/PostgrestQuery.h"

#include "platform/core/Date.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

struct HabitSeams {
  // The backend's table API, a path being a table or "rpc/<name>" (SharingService).
  std::function<QCoro::Task<platform::Result<QByteArray>>(QString path, QueryItems query)> get;
  std::function<QCoro::Task<platform::Result<QByteArray>>(QString path, QByteArray body,
                                                          std::optional<QString> prefer)>
      post;
  std::function<QCoro::Task<platform::Result<void>>(QString path, QueryItems query, QByteArray body)> patch;
  std::function<QCoro::Task<platform::Result<void>>(QString path, QueryItems query)> remove;
  // A user's verification records and day reports, the cached rows when the backend does not answer.
  std::function<QCoro::Task<std::vector<FriendVerificationRecord>>(QString userId)> fetchVerificationRecords;
  std::function<QCoro::Task<bool>(std::vector<VerificationDayRow> rows)> uploadVerificationRows;
  std::function<QCoro::Task<>(QString recordId)> deleteVerificationRecords;
  std::function<QCoro::Task<std::vector<DayReport>>(QString userId, std::optional<QString> earliestDay)>
      fetchDayReports;
  // The name a friend with this user id goes by for `me`; none when they are no friend.
  std::function<std::optional<QString>(const QString &userId, const std::optional<QString> &me)> friendName;
  // The signed-in user's day reports built and sent now (DayReportStore).
  std::function<QCoro::Task<>()> publishDayReports;
  // Last night for these bed and wake times, as the sleep pages read it.
  std::function<std::optional<LastNight>(const QString &bed, const QString &wake)> lastNightSleep;
  // The sleep habit's bed and wake times for the alarms (none: no sleep habit).
  std::function<void(std::optional<QString> bed, std::optional<QString> wake)> applySleepTimes;
  // Signed out: the alarms forget the habit's sleep times.
  std::function<void()> clearSleepTimes;
  std::function<void(bool signedIn, const std::vector<UserHabit> &habits)> syncLocationAccess;
  // Motion access turned on: the sensor hub starts.
  std::function<void()> motionAccessTurnedOn;
  // The today widget's rows for these habits.
  std::function<std::vector<HabitWidgetItem>(const std::vector<UserHabit> &habits, platform::Date now)> widgetItems;

  // Missing members keep their "not installed" answer.
  static void install(HabitSeams seams);
  static const HabitSeams &installed();
  // Tests: every member back at its "not installed" answer.
  static void resetForTesting();
};

}  // namespace vantry
