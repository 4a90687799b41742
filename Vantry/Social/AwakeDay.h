// What the day's dial draws of the sleep goal: its awake window, the rest of
// the day as the sleep window, the observed awake spans, and whether the day
// kept the goal (awake for at least three quarters of the window and no more
// than half an hour outside it).
#pragma once

#include "Health/DayActivitySpans.h"
#include "Social/RingDialGeometry.h"

#include "platform/ui/Color.h"

#include <optional>

namespace vantry {

struct UserHabit;

struct AwakeDay {
  HourSpans ideal;
  HourSpans idealAsleep;
  HourSpans awake;
  std::optional<double> bedHour;
  std::optional<double> wakeHour;
  ui::Color glaze;
  bool matched = false;
};

// The habit's bed and wake times in hours, or none when either does not read.
std::optional<SleepGoalEdit> sleepGoalEdges(const UserHabit &habit);
// `edges` absent: no goal, so no window and never matched.
AwakeDay makeAwakeDay(std::optional<SleepGoalEdit> edges, HourSpans awake, ui::Color glaze);

}  // namespace vantry
