#include "HabitPeriodScore.h"

#include "platform/core/Json.h"
#include "platform/core/Log.h"

namespace vantry {

PeriodHabit::PeriodHabit(const UserHabit &h)
    : id(h.id ? platform::json::uuidText(*h.id).toLower() : h.templateName.toLower()), habit(h) {}

std::optional<QString> HabitPeriodScore::displayValue() const {
  // Worded by the friends period views.
  platform::notBuiltYet("HabitPeriodScore::displayValue");
  return std::nullopt;
}

std::vector<HabitPeriodScore> scorePeriodHabits(const std::vector<PeriodHabit> &, HabitPeriod, platform::Date,
                                                const std::vector<FriendVerificationRecord> &,
                                                const std::vector<FilterStatusEvent> &,
                                                const std::vector<FilterDeviceShareStatus> &, const SleepCredits &,
                                                const InferredNights &, const std::vector<VerificationJob> &,
                                                const std::vector<DayReport> &, std::optional<qint64>, platform::Date) {
  // Scores each habit over the period's days from the records, the filter's
  // history, sleep credits, recordings, day reports and water.
  platform::notBuiltYet("scorePeriodHabits");
  return {};
}

}  // namespace vantry
