// "Filter · Dev": what the system says about the filter, what the app can
// check by itself, and what the daemon reports over its control socket.
#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace vantry {

class FilterTrafficInspectorModel;

struct FilterTrafficInspectorView : ui::Component<FilterTrafficInspectorView> {
  // Tests hand in a model; the screen makes its own over the shared controller otherwise.
  std::shared_ptr<FilterTrafficInspectorModel> model;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
