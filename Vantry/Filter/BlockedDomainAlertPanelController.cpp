#include "BlockedDomainAlertPanelController.h"

#include "platform/core/Log.h"

namespace vantry {

BlockedDomainAlertPanelController &BlockedDomainAlertPanelController::shared() {
  static BlockedDomainAlertPanelController instance;
  return instance;
}

void BlockedDomainAlertPanelController::dismiss() {
  // The alert panel itself comes with the blocked-site alerts; until then none can be on screen.
  platform::notBuiltYet("BlockedDomainAlertPanelController::dismiss");
}

}  // namespace vantry
