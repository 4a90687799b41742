#include "TapRippleOverlay.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View TapRippleOverlay::body(ui::Context &) const {
  // The QA tools' issue draws TapIndicator's ripples here; until then none exist.
  platform::notBuiltYet("TapRippleOverlay");
  return ui::EmptyView();
}

}  // namespace vantry
