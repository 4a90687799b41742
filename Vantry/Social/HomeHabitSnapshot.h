// One habit's status for today in a compact, comparable form, as the home
// grid draws each habit object from it.
#pragma once

#include "Habits/UserHabit.h"
#include "Habits/SleepGoalSummary.h"

#include <QString>

#include <optional>

namespace vantry {

struct HabitDaySentenceInput {
  struct SleepEdges {
    SleepGoalSummary::Edge bed;
    std::optional<SleepGoalSummary::Edge> wake;
    bool operator==(const SleepEdges &) const = default;
  };

  QString name;
  bool isCompletedToday = false;
  std::optional<qint64> goalMinutes;
  std::optional<qint64> stepCount;
  std::optional<qint64> stepGoal;
  std::optional<double> filterFraction;
  std::optional<bool> filterOnNow;
  std::optional<SleepEdges> sleep;
  std::optional<qint64> waterMilliliters;
  std::optional<qint64> waterGoalMilliliters;

  bool operator==(const HabitDaySentenceInput &) const = default;
};

// How far last night's edges were off the two "HH:mm" targets, 15 minutes either way on goal.
std::optional<HabitDaySentenceInput::SleepEdges> lastNightDriftFromTargets(const QString &bedTarget,
                                                                           const QString &wakeTarget);

// The filter values count only for tech-use habits.
HabitDaySentenceInput homeHabitSnapshot(const UserHabit &habit, std::optional<double> filterFraction,
                                        std::optional<bool> filterOnNow);

}  // namespace vantry
