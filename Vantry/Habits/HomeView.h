// The habits home page: the grid of habit objects and the add cell.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct HomeView : ui::Component<HomeView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
