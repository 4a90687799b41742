// The tutorial's lessons. So far only the entry the habit controller calls
// when a habit is added.
#pragma once

#include "Habits/UserHabit.h"

namespace vantry {

class TutorialController {
 public:
  static TutorialController &shared();
  // Starts the lessons of this habit that the current user has not finished.
  void startHabitLessons(const UserHabit &habit);

 private:
  TutorialController() = default;
};

}  // namespace vantry
