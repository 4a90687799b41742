/*
 * Condenses a habit into a value that can be compared field by field, filling only the fields that
 * suit its kind. Last night's sleep is looked up here, while the filter values come from the
 * caller.
 */
#include "HomeHabitSnapshot.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitKinds.h"
#include "Habits/VerificationType.h"
#include "Health/LastNightSleep.h"

#include "platform/core/Calendar.h"

namespace vantry {

std::optional<HabitDaySentenceInput::SleepEdges> lastNightDriftFromTargets(const QString &bedTarget,
                                                                           const QString &wakeTarget) {
  const std::optional<LastNight> night = lastNightSleep(bedTarget, wakeTarget);
  if (!night) return std::nullopt;
  // The bed edge is required, so without its offset there is no result at all. A missing wake time
  // or wake offset only leaves the wake edge empty.
  const std::optional<int> bed = SleepGoalSummary::minutesOffTarget(bedTarget, night->asleep);
  if (!bed) return std::nullopt;
  HabitDaySentenceInput::SleepEdges edges{SleepGoalSummary::edgeForOffset(*bed), std::nullopt};
  if (night->woke)
    if (const std::optional<int> wake = SleepGoalSummary::minutesOffTarget(wakeTarget, *night->woke))
      edges.wake = SleepGoalSummary::edgeForOffset(*wake);
  return edges;
}

HabitDaySentenceInput homeHabitSnapshot(const UserHabit &habit, std::optional<double> filterFraction,
                                        std::optional<bool> filterOnNow) {
  HabitDaySentenceInput s;
  s.name = habit.templateName;
  if (isSupplementHabitName(s.name)) {
    const std::vector<QString> listed = parseSupplementList(habit.configValue);
    // An empty supplement list never counts as completed, although both sizes would be zero.
    s.isCompletedToday = !listed.empty() && habit.supplementsTakenToday().size() == listed.size();
  } else {
    s.isCompletedToday = habit.isCompletedToday;
  }
  // The habit's own minutes win; the configured text is parsed only when they are absent.
  s.goalMinutes = habit.meditationMinutes ? habit.meditationMinutes : parseMinutesText(habit.configValue);
  // The best window's steps replace the day's count only if that window is from today, so an older
  // one can't show as today's steps.
  const bool bestWindowToday =
      habit.bestStepWindowSteps && habit.bestStepWindowDay && platform::Calendar::isDateInToday(*habit.bestStepWindowDay);
  s.stepCount = bestWindowToday ? habit.bestStepWindowSteps : habit.todayStepCount;
  s.stepGoal = habit.stepGoal;
  if (isTechUseHabitName(s.name)) {
    s.filterFraction = filterFraction;
    s.filterOnNow = filterOnNow;
  }
  if (const auto window = habit.bedWakeWindow()) s.sleep = lastNightDriftFromTargets(window->first, window->second);
  if (habit.usesVerificationType(VerificationType::water)) {
    s.waterMilliliters = habit.todayWaterMilliliters;
    s.waterGoalMilliliters = parseWaterMilliliters(habit.configValue).value_or(2000);
  }
  return s;
}

}  // namespace vantry
