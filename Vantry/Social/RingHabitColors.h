// The habits a day's dial shows as goal icons, each with the colour it is
// drawn in: timed habits (a bed and wake time) first in the sleep colour, then
// the rest in their own colours; the filter habit is left out.
#pragma once

#include "Habits/UserHabit.h"

#include "platform/ui/Color.h"

#include <utility>
#include <vector>

namespace vantry {

std::vector<std::pair<UserHabit, ui::Color>> ringHabitColors(const std::vector<UserHabit> &habits);

}  // namespace vantry
