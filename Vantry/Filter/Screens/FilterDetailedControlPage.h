// One level down from the filter page: the Detailed control entry, and the
// page's column of tools with their live counts (the catalogue, recording
// sites, the Allowed and Blocked lists) ending with the messaging switch.
#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace vantry {

class NetworkFilterPageModel;

// The entry at the foot of the filter page's main column.
struct FilterDetailedControlEntry : ui::Component<FilterDetailedControlEntry> {
  std::shared_ptr<NetworkFilterPageModel> model;
  ui::View body() const;
};

// The Detailed control page's scroll content.
struct FilterDetailedControlContent : ui::Component<FilterDetailedControlContent> {
  std::shared_ptr<NetworkFilterPageModel> model;
  ui::View body(ui::Context &ctx) const;
};

// "Record your sites" with its help line.
ui::View recordSitesEntry();
// The "Allow WhatsApp" switch row.
struct FilterMessagingAllowToggle : ui::Component<FilterMessagingAllowToggle> {
  std::shared_ptr<NetworkFilterPageModel> model;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
