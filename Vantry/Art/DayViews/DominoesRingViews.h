// Dominoes that stand while awake and lie flat in sleep, and the day as a
// 24-hour clock ring with its awake bands.
#pragma once

#include "Art/BinaryDay.h"

#include "platform/ui/View.h"

namespace vantry {

struct BDominoesView : ui::Component<BDominoesView> {
  BinaryDay day;
  ui::View body() const;
};

struct BRingView : ui::Component<BRingView> {
  BinaryDay day;
  // Clock position x (hours) as an angle in degrees: 0 at the top, clockwise.
  static double angleOf(double x) { return x / 24 * 360 - 90; }
  ui::View body() const;
};

}  // namespace vantry
