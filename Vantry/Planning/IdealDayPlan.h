// The ideal day: a one-day timetable derived from the habits. So far only the
// blocks the widget reads; placing the habits comes with the planner.
#pragma once

#include "Habits/UserHabit.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

struct IdealDayBlock {
  std::optional<QUuid> habitId;
  int startMinutes = 0;  // minutes after local midnight
  bool operator==(const IdealDayBlock &) const = default;
};

struct IdealDayPlan {
  explicit IdealDayPlan(const std::vector<UserHabit> &habits);
  std::vector<IdealDayBlock> blocks;
};

}  // namespace vantry
