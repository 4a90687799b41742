// The friends tab's page: friends, requests and what they share.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct SharedWithMeView : ui::Component<SharedWithMeView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
