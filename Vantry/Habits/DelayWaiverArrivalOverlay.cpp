#include "DelayWaiverArrivalOverlay.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View DelayWaiverArrivalOverlay::body(ui::Context &) const {
  // The waiver issue shows DelayWaiverService's arriving requests here.
  platform::notBuiltYet("DelayWaiverArrivalOverlay");
  return ui::EmptyView();
}

}  // namespace vantry
