#include "TutorialController.h"

#include "platform/core/Log.h"

namespace vantry {

TutorialController &TutorialController::shared() {
  static TutorialController *controller = new TutorialController();
  return *controller;
}

void TutorialController::start(const std::vector<TutorialStep> &newSteps) {
  if (newSteps.empty()) return;
  steps = newSteps;
  if (index.get() != 0) index = 0;
}

void TutorialController::startHabitLessons(const UserHabit &) {
  // Starts the habit's unfinished lessons once the tutorial is built.
  platform::notBuiltYet("TutorialController::startHabitLessons");
}

}  // namespace vantry
