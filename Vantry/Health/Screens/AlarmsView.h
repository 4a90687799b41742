// The control for the sleep schedule and the morning reminder: the schedule's
// switch with its bed and wake times, the morning reminder's switch, and the
// last scheduling problem.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

class AlarmManager;

struct AlarmsView : ui::Component<AlarmsView> {
  // The shared manager unless a test gives its own.
  AlarmManager *manager = nullptr;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
