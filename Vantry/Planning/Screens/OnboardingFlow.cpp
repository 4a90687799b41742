#include "OnboardingFlow.h"

#include "Habits/Screens/AddHabitView.h"
#include "Planning/TutorialController.h"

#include "platform/ui/Navigation.h"

namespace vantry {

ui::View OnboardingFlow::body(ui::Context &) const {
  return ui::NavigationStack(AddHabitView{}).onAppear([] { TutorialController::shared().startIntroIfNeeded(); });
}

}  // namespace vantry
