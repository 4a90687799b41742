#include "TutorialAnchorModifier.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View TutorialAnchorModifier::body() const {
  // The tutorial controller's anchor registry comes with the tutorial; until then nothing registers.
  platform::notBuiltYet("TutorialAnchorModifier (anchor registration)");
  return content;
}

}  // namespace vantry
