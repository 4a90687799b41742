// One day drawn as a ring of wedges, one per habit, with the day number inside.
#pragma once

#include "Art/HabitWedgeFill.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <utility>
#include <vector>

namespace vantry {

struct HabitDayRing : ui::Component<HabitDayRing> {
  std::vector<std::pair<ui::Color, HabitWedgeFill>> wedges;
  int dayNumber = 1;
  bool isFuture = false;
  bool isToday = false;
  bool showsTodayOutline = true;
  double size = 40;

  ui::View body() const;
};

}  // namespace vantry
