// The today styles' data from the person's habits: the first habit of each
// kind fills that kind's snapshot, samples stand in for the rest.
#pragma once

#include "Art/TodayStyles/HabitTodayData.h"

#include <optional>
#include <vector>

namespace vantry {

class HabitController;
struct UserHabit;

// The today kind a habit counts as, or none when no style draws it.
std::optional<HabitTodayKind> todayKindForHabit(const UserHabit &habit);

// Seven snapshots in kind order. Half days give way to full days from the
// streak, so full plus half never exceed the span's days.
HabitTodayData liveHabitTodayData(const std::vector<UserHabit> &habits);
// The same from the controller's habits; read inside a view's body it
// subscribes that view to their changes.
HabitTodayData liveHabitTodayData(const HabitController &controller);

}  // namespace vantry
