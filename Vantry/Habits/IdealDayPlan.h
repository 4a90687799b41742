// The ideal day: a one-day timetable derived from the habits alone. Never
// stored; every reader rebuilds it from the current habits.
#pragma once

#include "Habits/UserHabit.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

// Times are whole minutes after local midnight.
struct IdealDayBlock {
  QString id;
  std::optional<QUuid> habitId;
  QString name;
  QString icon;
  QString colorHex;
  int startMinutes = 0;  // not reduced modulo a day: a before-bed block may start at 1440 or later
  int durationMinutes = 0;
  QString note;
  bool operator==(const IdealDayBlock &) const = default;
};

struct IdealDayRandomEntry {
  QUuid id;
  QString name;
  QString icon;
  QString colorHex;
  std::optional<int> durationMinutes;
  bool operator==(const IdealDayRandomEntry &) const = default;
};

struct IdealDayPlan {
  explicit IdealDayPlan(const std::vector<UserHabit> &habits);

  int wakeMinutes = 420;
  int bedMinutes = 1350;  // as parsed, 0 to 1439
  std::optional<QUuid> sleepHabitId;
  std::optional<QString> sleepColorHex;
  std::vector<IdealDayBlock> blocks;  // by start, then name
  std::vector<IdealDayRandomEntry> random;  // in habit order
  bool operator==(const IdealDayPlan &) const = default;
};

inline constexpr const char *kIdealDayWorkBlockId = "built-in-work";
inline constexpr const char *kIdealDayRandomPlacement = "random";

// A tooth-brushing habit, by its name.
bool isToothBrushingName(const QString &templateName);

}  // namespace vantry

template <>
struct std::hash<vantry::IdealDayBlock> {
  size_t operator()(const vantry::IdealDayBlock &b) const noexcept;
};
template <>
struct std::hash<vantry::IdealDayRandomEntry> {
  size_t operator()(const vantry::IdealDayRandomEntry &e) const noexcept;
};
