// The repairs that bring habits stored by older versions in line with the
// built-in templates: legacy names, icons, colours, goal texts and methods,
// and duplicate habits of one template. A fixed sequence of pure steps; the
// habit controller assigns and saves each step's changed result and uploads
// the habits the step names (HabitController::applyTemplateRepairs).
#pragma once

#include "UserHabit.h"

#include <functional>
#include <vector>

namespace vantry {

struct HabitRepairResult {
  std::vector<UserHabit> habits;
  bool changed = false;
};

struct HabitRepairStep {
  const char *name;
  std::function<HabitRepairResult(const std::vector<UserHabit> &)> run;
  // The habits to upload after the step changed something.
  std::function<std::vector<UserHabit>(const std::vector<UserHabit> &)> uploads;
  // The step's save waits for the next step (the two passes of the multi-method repair save once).
  bool saveWithNext = false;
};

namespace HabitRepairs {

// Keeps one habit of that exact name: the longest streak, then the most attempts, then the earliest.
HabitRepairResult removeDuplicateHabits(const std::vector<UserHabit> &habits, const QString &name);
// The steps, in the order they run.
const std::vector<HabitRepairStep> &steps();
// Every step in order, without saving or uploading (what the controller ends with).
std::vector<UserHabit> applyAll(std::vector<UserHabit> habits);

}  // namespace HabitRepairs
}  // namespace vantry
