// "Filtering now": what the running daemon enforces at this moment, whether
// it has caught up with the saved lists, a site check that explains any
// verdict, the enforced lists themselves, and support text to copy.
#pragma once

#include "Filter/NetworkFilterController.h"

#include "platform/ui/View.h"

#include <memory>

namespace vantry {

class FilterEnforcedStateModel;

struct FilterEnforcedStateView : ui::Component<FilterEnforcedStateView> {
  explicit FilterEnforcedStateView(NetworkFilterController &controller) : controller(&controller) {}
  NetworkFilterController *controller;
  // Tests: the page's state, made by the page when absent.
  std::shared_ptr<FilterEnforcedStateModel> model;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
