// Building the today widget's rows from the habits: done state (from the
// period scorer over cached backend rows, else the habits' own flags), streak,
// the ideal-day start, object kind, a short detail and the water share.
#pragma once

#include "Habits/HabitWidgetSnapshot.h"
#include "Habits/UserHabit.h"

#include "Art/HabitObjectKind.h"
#include "Habits/FriendVerificationRecord.h"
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
// Supplement-like habits: every listed supplement taken today; others their flag.
bool ownHabitDoneToday(const UserHabit &habit, platform::Date now);
// Verified records from the published ones, the completion history and the
// entry log, then a "local-" record for each habit done today that has no
// verified record of today yet (never stored or sent).
std::vector<FriendVerificationRecord> ownCompletionRecords(const std::vector<UserHabit> &habits,
                                                           const std::vector<FriendVerificationRecord> &published,
                                                           platform::Date now);
std::vector<FriendVerificationRecord> widgetCompletionRecords(const std::vector<UserHabit> &habits,
                                                              const QString &userId, platform::Date now);
HabitObjectKind widgetObjectKind(const UserHabit &habit);
QString widgetDetailText(const UserHabit &habit, const HabitPeriodScore *score);
std::optional<double> widgetWaterFraction(const UserHabit &habit, const HabitPeriodScore *score);

}  // namespace vantry
