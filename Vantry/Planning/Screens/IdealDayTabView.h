// The Ideal Day tab: the plan of the habit controller's habits on the moonlets
// dial, or an empty state while there are no habits. It saves nothing itself;
// the editors it opens do, and it redraws from the habits afterwards.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct IdealDayTabView : ui::Component<IdealDayTabView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
