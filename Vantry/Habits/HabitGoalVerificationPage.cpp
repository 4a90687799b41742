#include "HabitGoalVerificationPage.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View HabitGoalVerificationPage::body() const {
  // The habit's goal, verification methods and recordings, once the goal pages are built.
  platform::notBuiltYet("HabitGoalVerificationPage::body");
  return ui::EmptyView();
}

}  // namespace vantry
