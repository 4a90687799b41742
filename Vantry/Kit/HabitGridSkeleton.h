// Placeholder habit cells on the habits screen's own grid metrics, so the
// real grid replaces them without a jump.
#pragma once

#include "Kit/HomeGrid.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct HabitGridSkeleton : ui::Component<HabitGridSkeleton> {
  HabitGridSkeleton(int count, HomeGrid grid) : count(count), grid(grid) {}

  int count = 1;
  HomeGrid grid;

  // The height of one placeholder cell for the grid.
  static double cellHeight(const HomeGrid &grid);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
