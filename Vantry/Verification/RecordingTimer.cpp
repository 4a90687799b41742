/*
 * Works in whole minutes: the goal scan skips habits with a wake window or already completed today
 * and stops at the first positive goal, while the other two functions raise anything below 1 to 1.
 */
#include "RecordingTimer.h"

#include "Habits/HabitAmounts.h"
#include "Habits/UserHabit.h"

#include <algorithm>

namespace vantry {

int defaultTimerLength(const std::vector<UserHabit> &habits) {
  for (const UserHabit &habit : habits) {
    if (habit.bedWakeWindow() || habit.isCompletedToday) continue;
    // A meditation goal decides alone, even when it is not positive.
    const std::optional<qint64> minutes =
        habit.meditationMinutes ? habit.meditationMinutes : parseMinutesText(habit.configValue);
    if (minutes && *minutes > 0) return int(*minutes);
  }
  return 30;
}

std::vector<int> timerLengthOptions(int currentMinutes) {
  std::vector<int> options{1, 2, 3, 5, 10, 15, 20, 25, 30, 45, 60, 90};
  // A current length of 7 is added and sorted in between 5 and 10; 0 becomes 1, which is already
  // listed, so no length appears twice.
  const int current = std::max(currentMinutes, 1);
  if (std::find(options.begin(), options.end(), current) == options.end()) {
    options.push_back(current);
    std::sort(options.begin(), options.end());
  }
  return options;
}

QString timerLengthText(int minutes) {
  // 0 reads "1 min", 120 "2 hr" and 90 "1 hr 30 min".
  const int m = std::max(minutes, 1);
  if (m < 60) return QString::number(m) + QStringLiteral(" min");
  if (m % 60 == 0) return QString::number(m / 60) + QStringLiteral(" hr");
  return QString::number(m / 60) + QStringLiteral(" hr ") + QString::number(m % 60) + QStringLiteral(" min");
}

}  // namespace vantry
