// The floating alert that tells the user a site was just blocked.
#pragma once

namespace vantry {

class BlockedDomainAlertPanelController {
 public:
  static BlockedDomainAlertPanelController &shared();

  // Slides an alert on screen out at once; nothing happens when none shows.
  void dismiss();
};

}  // namespace vantry
