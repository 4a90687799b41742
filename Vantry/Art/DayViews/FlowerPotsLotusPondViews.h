// The day as a grid of 24 little figures, six to a row: clay pots that sprout
// while awake, and lilies on a dark pond that open while awake.
#pragma once

#include "Art/BinaryDay.h"

#include "platform/ui/View.h"

namespace vantry {

struct BFlowerPotsView : ui::Component<BFlowerPotsView> {
  BinaryDay day;
  ui::View body() const;
};

struct BLotusPondView : ui::Component<BLotusPondView> {
  BinaryDay day;
  ui::View body() const;
};

}  // namespace vantry
