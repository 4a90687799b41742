/*
 * Turns a habit's bed and wake times into hours, then into the spans of one 0 to 24 dial, and
 * compares the observed awake spans with them. Without a usable goal the ideal spans stay empty
 * and the day cannot match.
 */
#include "AwakeDay.h"

#include "Habits/UserHabit.h"
#include "Habits/ClockMinutes.h"

namespace vantry {

namespace {
double totalHours(const HourSpans &spans) {
  double sum = 0;
  for (const HourSpan &s : spans) sum += s.to - s.from;
  return sum;
}
}  // namespace

std::optional<SleepGoalEdit> sleepGoalEdges(const UserHabit &habit) {
  const auto window = habit.bedWakeWindow();
  if (!window) return std::nullopt;
  const std::optional<int> bed = clockMinutes(window->first);
  const std::optional<int> wake = clockMinutes(window->second);
  if (!bed || !wake) return std::nullopt;
  return SleepGoalEdit{*bed / 60.0, *wake / 60.0};
}

AwakeDay makeAwakeDay(std::optional<SleepGoalEdit> edges, HourSpans awake, ui::Color glaze) {
  AwakeDay day;
  day.awake = std::move(awake);
  day.glaze = glaze;
  if (edges) {
    day.bedHour = edges->bedHour;
    day.wakeHour = edges->wakeHour;
    const double bed = edges->bedHour, wake = edges->wakeHour;
    // Bed 23 and wake 7 give one span, 7 to 23. Bed 1 and wake 9 give 0 to 1 and 9 to 24. Equal
    // times give none.
    if (wake < bed)
      day.ideal = {{wake, bed}};
    else if (wake > bed) {  // a bedtime after midnight; a bedtime at midnight leaves no morning span
      if (bed > 0) day.ideal.push_back({0, bed});
      day.ideal.push_back({wake, 24});
    }
  }
  if (day.ideal.empty()) return day;
  day.idealAsleep = subtractHourSpans({{0, 24}}, day.ideal);
  if (day.awake.empty()) return day;
  if (totalHours(subtractHourSpans(day.awake, day.ideal)) > 0.5) return day;
  // For a 16-hour window, at least 12 awake hours must fall inside it.
  day.matched = totalHours(intersectHourSpans(day.awake, day.ideal)) >= 0.75 * totalHours(day.ideal);
  return day;
}

}  // namespace vantry
