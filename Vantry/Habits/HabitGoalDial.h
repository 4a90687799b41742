// The dial a numeric goal is edited with: which habits get one, the values it
// offers, the texts of a value, the goal a value stands for, and where a habit
// starts on it.
#pragma once

#include "HabitGoal.h"
#include "UserHabit.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

class HabitController;

struct HabitGoalDial {
  enum class Kind { minutes, daysPerWeek, water, steps, protein };

  Kind kind = Kind::minutes;
  std::optional<qint64> fixedMinutes;  // minutes only: the template's fixed daily minutes

  static HabitGoalDial minutes(std::optional<qint64> fixed = std::nullopt) { return {Kind::minutes, fixed}; }
  static HabitGoalDial of(Kind kind) { return {kind, std::nullopt}; }

  // None for a habit whose goal is free text.
  static std::optional<HabitGoalDial> forHabit(const UserHabit &habit, const HabitController &controller);

  std::vector<qint64> values() const;
  qint64 lowest() const;
  qint64 highest() const;
  // The nearest value on the list; a tie goes to the smaller one.
  qint64 snappedValue(qint64 value) const;
  QString valueText(qint64 value) const;  // "2.5", "30", "3.5k"
  QString labelText(qint64 value) const;  // "2.5 liters", "1 day a week"
  HabitGoal goal(qint64 value) const;
  qint64 initialValue(const UserHabit &habit) const;

  bool operator==(const HabitGoalDial &) const = default;
};

// A value the user picked on the dial, as a goal change of the habit: lands at
// once when it only tightens, else waits out the edit delay. Fixed minutes and
// the value the habit already asks for change nothing.
void commitDialValue(HabitController &controller, const UserHabit &habit, const HabitGoalDial &dial, qint64 value);

}  // namespace vantry
