#include "OnboardingFlow.h"

#include "Habits/Screens/AddHabitView.h"
#include "Planning/Screens/TutorialOverlay.h"
#include "Planning/TutorialController.h"

#include "platform/ui/Navigation.h"

namespace vantry {

ui::View OnboardingFlow::body(ui::Context &) const {
  // The intro's first step for a user without habits is about this page, so
  // this page draws it.
  return TutorialOverlay::onPage(ui::NavigationStack(AddHabitView{}))
      .onAppear([] { TutorialController::shared().startIntroIfNeeded(); });
}

}  // namespace vantry
