// The tutorial's driver: the running list of steps and the position in it.
// So far it starts runs; the overlay, anchors and lessons come with the
// tutorial itself.
#pragma once

#include "Habits/UserHabit.h"
#include "Planning/TutorialStep.h"

#include "platform/core/Observable.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

class TutorialController : public platform::ObservableObject {
 public:
  static TutorialController &shared();

  // The running list (empty: no run) and the current step's position in it.
  platform::Published<std::vector<TutorialStep>> steps{this};
  platform::Published<int> index{this, 0};
  // The habit the current habit lesson is about; the lessons set it.
  platform::Published<std::optional<QUuid>> lessonHabitId{this};

  // Starts a run of these steps from the first; an empty list does nothing.
  void start(const std::vector<TutorialStep> &newSteps);
  // Starts the lessons of this habit that the current user has not finished.
  void startHabitLessons(const UserHabit &habit);

 private:
  TutorialController() = default;
};

}  // namespace vantry
