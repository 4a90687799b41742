#include "TutorialOverlay.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View TutorialOverlay::body(ui::Context &) const {
  // The tutorial's issue draws the spotlight of the current step here.
  platform::notBuiltYet("TutorialOverlay");
  return ui::EmptyView();
}

}  // namespace vantry
