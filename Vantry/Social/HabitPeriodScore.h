// How well a habit was held over a period (today, the week, the month), as the
// friends' period views score it. So far only the values the widget reads;
// the scorer itself comes with the friends period views.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Backend/FriendVerificationRecord.h"
#include "Habits/UserHabit.h"
#include "Social/DayReport.h"
#include "Verification/VerificationJob.h"

#include "platform/core/Date.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

enum class HabitPeriod { today, week, month };

// The scorer's summary of a habit.
struct PeriodHabit {
  explicit PeriodHabit(const UserHabit &habit);
  QString id;  // the lower-cased habit UUID text, or the lower-cased name without an id
  UserHabit habit;
};

struct HabitPeriodScore {
  PeriodHabit habit;
  qint64 daysHeld = 0;
  qint64 daysInPeriod = 0;
  bool isUnknown = false;
  std::optional<qint64> waterMilliliters;

  // The score's short caption ("Done", amounts, durations …), or none.
  std::optional<QString> displayValue() const;
};

using SleepCredits = std::map<platform::Date, double>;
using InferredNights = std::map<platform::Date, std::pair<platform::Date, platform::Date>>;

std::vector<HabitPeriodScore> scorePeriodHabits(
    const std::vector<PeriodHabit> &habits, HabitPeriod period, platform::Date endDate,
    const std::vector<FriendVerificationRecord> &verificationRecords,
    const std::vector<FilterStatusEvent> &filterHistory, const std::vector<FilterDeviceShareStatus> &filterDevices,
    const SleepCredits &sleepCredits, const InferredNights &inferredNights, const std::vector<VerificationJob> &jobs,
    const std::vector<DayReport> &dayReports, std::optional<qint64> ownWaterMilliliters, platform::Date now);

}  // namespace vantry
