/*
 * Describes the dial on which a numeric habit goal is chosen. forHabit picks the kind of dial, the
 * kind fixes the range and step, and initialValue places the dial from the habit's requested goal.
 * goal turns a chosen value back into a HabitGoal, which commitDialValue sends through
 * requestGoalChange to the controller. The texts goal writes are read again by the parsers in
 * initialValue, so the two have to change together.
 */
#include "HabitGoalDial.h"

#include "HabitAmounts.h"
#include "HabitController.h"
#include "HabitPendingEditRules.h"
#include "HabitTemplateAnswers.h"

#include "platform/core/Date.h"

#include <algorithm>
#include <cmath>

namespace vantry {
namespace {
// Both ends belong to the dial, so `high` must lie a whole number of steps above `low`; otherwise
// values() would stop short of the value highest() reports. Each `low` is also a multiple of its
// step, which keeps roundedTo, counting from zero, on the same grid.
struct Range {
  qint64 low, high, step;
};
Range rangeOf(HabitGoalDial::Kind kind) {
  using K = HabitGoalDial::Kind;
  switch (kind) {
    case K::minutes: return {1, 120, 1};
    case K::daysPerWeek: return {1, 7, 1};
    case K::water: return {250, 8000, 250};
    case K::steps: return {100, 10000, 100};
    case K::protein: return {20, 400, 5};
  }
  return {1, 1, 1};
}
// `value / step` rounded half away from zero, times `step`.
qint64 roundedTo(double value, qint64 step) { return qint64(std::round(value / double(step))) * step; }
// %g prints no trailing zeros, so two liters read "2"; labelText relies on this when it compares
// with "1".
QString literText(qint64 milliliters) { return QString::asprintf("%g", roundedLiters(milliliters)); }
}  // namespace

std::optional<HabitGoalDial> HabitGoalDial::forHabit(const UserHabit &habit, const HabitController &controller) {
  // Asked before the config type, so a habit with a fixed daily time gets a minutes dial whatever
  // its type says.
  if (const std::optional<qint64> fixed = controller.fixedDailyMinutes(habit)) return minutes(fixed);
  switch (controller.configType(habit)) {
    case ConfigType::numberEntry: return of(Kind::daysPerWeek);
    case ConfigType::dailyDuration: return minutes();
    case ConfigType::stepGoal: return of(Kind::steps);
    case ConfigType::waterGoal: return of(Kind::water);
    case ConfigType::proteinGoal: return of(Kind::protein);
    case ConfigType::textEntry:
    case ConfigType::timePicker:
    case ConfigType::sleepSchedule: return std::nullopt;
  }
  // A config type added without a case above ends here and gets no dial.
  return std::nullopt;
}

qint64 HabitGoalDial::lowest() const { return rangeOf(kind).low; }
qint64 HabitGoalDial::highest() const { return rangeOf(kind).high; }

std::vector<qint64> HabitGoalDial::values() const {
  const Range r = rangeOf(kind);
  std::vector<qint64> out;
  for (qint64 v = r.low; v <= r.high; v += r.step) out.push_back(v);
  return out;
}

qint64 HabitGoalDial::snappedValue(qint64 value) const {
  const Range r = rangeOf(kind);
  if (value <= r.low) return r.low;
  if (value >= r.high) return r.high;
  // Integer division finds the step at or below the value. For water, 1100 gives 250 + 850 / 250 *
  // 250 = 1000, and 1000 is nearer than 1250. A tie goes down: 1125 also gives 1000, whereas
  // roundedTo would give 1250.
  const qint64 below = r.low + (value - r.low) / r.step * r.step;
  return value - below <= below + r.step - value ? below : below + r.step;
}

QString HabitGoalDial::valueText(qint64 value) const {
  switch (kind) {
    case Kind::water: return literText(value);
    case Kind::steps: return formatCompactCount(value);
    default: return QString::number(value);
  }
}

QString HabitGoalDial::labelText(qint64 value) const {
  const QString n = QString::number(value);
  switch (kind) {
    case Kind::minutes: return n + (value == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
    case Kind::daysPerWeek: return n + (value == 1 ? QStringLiteral(" day") : QStringLiteral(" days")) + QStringLiteral(" a week");
    case Kind::water: {
      const QString liters = literText(value);
      // Compares the shown text, not the milliliters, so singular and plural fit the number the
      // user reads.
      return liters == QLatin1String("1") ? QStringLiteral("1 liter") : liters + QStringLiteral(" liters");
    }
    case Kind::steps: return formatCompactCount(value) + QStringLiteral(" steps");
    case Kind::protein: return n + QStringLiteral(" grams");
  }
  return n;
}

HabitGoal HabitGoalDial::goal(qint64 value) const {
  const QString n = QString::number(value);
  switch (kind) {
    case Kind::minutes: return {n + QStringLiteral(" min"), value, std::nullopt};
    case Kind::daysPerWeek:
      return {value == 1 ? QStringLiteral("1 day/week") : n + QStringLiteral(" days/week"), std::nullopt, std::nullopt};
    case Kind::water: return {literText(value) + QStringLiteral(" L"), std::nullopt, std::nullopt};
    // Uses the full number, not the compact count of labelText, because initialValue may parse it
    // back from this text.
    case Kind::steps: return {n + QStringLiteral(" steps in 30 min"), std::nullopt, value};
    case Kind::protein: return {n + QStringLiteral(" g"), std::nullopt, std::nullopt};
  }
  return {};
}

// Missing or unparsable goals fall back to a default for each kind, and stored ones are brought
// into the dial's range.
qint64 HabitGoalDial::initialValue(const UserHabit &habit) const {
  const HabitGoal requested = requestedGoal(habit);
  switch (kind) {
    case Kind::minutes: {
      // A fixed time is returned as it is, without the clamp to 1 to 120 below.
      if (fixedMinutes) return *fixedMinutes;
      // The first source that has minutes wins: the requested goal, the habit's meditation
      // minutes, its goal text, then 10.
      const qint64 m = requested.durationMinutes.value_or(
          habit.meditationMinutes.value_or(parseMinutesText(habit.configValue).value_or(10)));
      return std::clamp<qint64>(m, 1, 120);
    }
    case Kind::daysPerWeek: {
      const std::optional<qint64> days = parseLeadingInteger(requested.configValue);
      // No number, zero and negative numbers all become 1, and 9 becomes 7.
      return !days || *days < 2 ? 1 : std::min<qint64>(*days, 7);
    }
    case Kind::water: {
      const std::optional<qint64> ml = parseWaterMilliliters(requested.configValue);
      // Rounding comes before the clamp: 1100 becomes 1000, while 100 rounds to 0 and is then
      // lifted to 250.
      return std::clamp<qint64>(ml ? roundedTo(double(*ml), 250) : 2000, 250, 8000);
    }
    case Kind::steps: {
      const qint64 steps =
          requested.stepGoal.value_or(parseLeadingInteger(requested.configValue).value_or(3000));
      return std::clamp<qint64>(roundedTo(double(steps), 100), 100, 10000);
    }
    case Kind::protein: {
      const std::optional<qint64> grams = parseProteinGrams(requested.configValue);
      // 152 grams round to 150 and 153 to 155; without a readable number the dial starts at 150.
      return std::clamp<qint64>(grams ? roundedTo(double(*grams), 5) : 150, 20, 400);
    }
  }
  return 0;
}

void commitDialValue(HabitController &controller, const UserHabit &habit, const HabitGoalDial &dial, qint64 value) {
  if (dial.kind == HabitGoalDial::Kind::minutes && dial.fixedMinutes) return;
  // The value is only held within the range, not snapped to a step; snappedValue does that.
  const qint64 v = std::clamp(value, dial.lowest(), dial.highest());
  // Compared with the rounded start, so a goal of 1100 milliliters that opens at 1000 is not
  // rewritten when 1000 is committed.
  if (v == dial.initialValue(habit)) return;
  HabitGoal goal = dial.goal(v);
  // A text goal keeps its text when only its step goal is set.
  if (dial.kind == HabitGoalDial::Kind::steps && !HabitGoalDial::forHabit(habit, controller))
    goal.configValue = requestedGoal(habit).configValue;
  // The change is made on a copy, as `habit` is const, and reaches the controller only through
  // updateHabit.
  UserHabit copy = habit;
  requestGoalChange(copy, goal, platform::Date::now());
  controller.updateHabit(copy);
}

}  // namespace vantry
