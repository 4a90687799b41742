// The full-window wake screen while the wake alarm rings: a bell, "Wake up",
// the alarm's time and Dismiss. It lies over everything, the launch splash
// included, lets clicks through while nothing rings, and tells the alarm
// manager when the window comes to the front or goes to the background.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

class AlarmManager;

struct AlarmWakeOverlay : ui::Component<AlarmWakeOverlay> {
  // The shared manager unless a test gives its own.
  AlarmManager *manager = nullptr;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
