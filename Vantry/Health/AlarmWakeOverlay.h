// The full-screen wake-up overlay of a ringing alarm; it lies over everything, the launch splash included.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct AlarmWakeOverlay : ui::Component<AlarmWakeOverlay> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
