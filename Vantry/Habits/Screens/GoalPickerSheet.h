// The sheet a goal dial opens: the dial's values as a list. A value is
// committed only when the user picks it (a click, Return on the focused row);
// scrolling past values commits none of them.
#pragma once

#include "Habits/HabitGoalDial.h"

#include "platform/ui/View.h"

#include <QUuid>

#include <functional>

namespace vantry {

// One opening of the picker; a new id opens a fresh sheet.
struct GoalPickerSession {
  QUuid id;
  HabitGoalDial dial;
  qint64 value = 0;
  bool operator==(const GoalPickerSession &) const = default;
};

struct GoalPickerSheet : ui::Component<GoalPickerSheet> {
  HabitGoalDial dial;
  qint64 startValue = 0;  // snapped onto the list when the sheet opens
  std::function<void(qint64)> onChange;

  static constexpr double detentHeight = 254;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
