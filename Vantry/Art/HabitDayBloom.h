// One calendar day of the month grid as a small flower: a petal for each habit
// that made its day, a golden halo and heart when all did, the number beneath.
#pragma once

#include "Art/HabitDayRing.h"
#include "Art/HabitWedgeFill.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct HabitDayBloom : ui::Component<HabitDayBloom> {
  HabitWedges wedges;
  int dayNumber = 0;
  bool isFuture = false;
  bool isToday = false;
  double size = 0;                // width, and the unit of the flower's measures
  std::optional<double> height;   // none: `size`

  // Whether a wedge grows a petal: done, any off-red level, or a faint level of 0.99 and up.
  static bool blooms(const HabitWedgeFill &fill);
  // Every wedge done or a level of at least 0.99 (either remainder).
  static bool isComplete(const HabitWedges &wedges);

  void draw(ui::GraphicsContext &g, QSizeF canvas) const;
  ui::View body() const;
};

}  // namespace vantry
