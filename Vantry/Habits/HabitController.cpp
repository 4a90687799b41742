#include "HabitController.h"

#include "platform/core/Log.h"

namespace vantry {

HabitController &HabitController::shared() {
  static HabitController *controller = new HabitController();
  return *controller;
}

int HabitController::mergeGuestHabits() {
  platform::notBuiltYet("HabitController::mergeGuestHabits");
  return 0;
}

void HabitController::loadHabits() { platform::notBuiltYet("HabitController::loadHabits"); }

void HabitController::resetForSignOut(const std::optional<QString> &) {
  platform::notBuiltYet("HabitController::resetForSignOut");
}

}  // namespace vantry
