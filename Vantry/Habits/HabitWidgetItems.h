// Building the today widget's rows from the habits: done state (from the
// period scorer over cached backend rows, else the habits' own flags), streak,
// the ideal-day start, object kind, a short detail and the water share.
#pragma once

#include "HabitWidgetSnapshot.h"
#include "UserHabit.h"

#include "Art/HabitObjectKind.h"
#include "Backend/FriendVerificationRecord.h"
#include "Social/HabitPeriodScore.h"

#include "platform/core/Date.h"

#include <map>
#include <optional>
#include <vector>

namespace vantry {

std::vector<HabitWidgetItem> buildWidgetItems(const std::vector<UserHabit> &habits, platform::Date now);
// Score key (lower-cased habit UUID text, or lower-cased name) → score.
std::map<QString, HabitPeriodScore> buildWidgetScores(const std::vector<UserHabit> &habits, platform::Date now);
struct WidgetSleepInputs {
  SleepCredits credits;
  InferredNights nights;
};
WidgetSleepInputs widgetSleepInputs(const std::vector<UserHabit> &habits, const QString &userId, platform::Date now);
std::vector<FriendVerificationRecord> widgetCompletionRecords(const std::vector<UserHabit> &habits,
                                                              const QString &userId, platform::Date now);
HabitObjectKind widgetObjectKind(const UserHabit &habit);
QString widgetDetailText(const UserHabit &habit, const HabitPeriodScore *score);
std::optional<double> widgetWaterFraction(const UserHabit &habit, const HabitPeriodScore *score);

}  // namespace vantry
