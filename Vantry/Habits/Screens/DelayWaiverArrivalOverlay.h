// The card that shows a friend's arriving request to waive an edit delay.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct DelayWaiverArrivalOverlay : ui::Component<DelayWaiverArrivalOverlay> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
