// One calendar day of the month grid as a small mark, one wedge per habit.
// The flower form is not drawn yet: until it is, the mark is a plain ring of
// the wedges with the day number beneath, so every fill stays readable.
#pragma once

#include "Art/HabitWedgeFill.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct HabitDayBloom : ui::Component<HabitDayBloom> {
  std::vector<std::pair<ui::Color, HabitWedgeFill>> wedges;
  int dayNumber = 0;
  bool isFuture = false;
  bool isToday = false;
  double size = 0;                // width, and the unit of the mark's measures
  std::optional<double> height;   // none: `size`

  ui::View body() const;
};

}  // namespace vantry
