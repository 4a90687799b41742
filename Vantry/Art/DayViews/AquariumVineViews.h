// Two yes/no days laid out left to right that move by themselves: a fish
// tank with a fish per awake hour, seaweed and bubbles, and a vine that goes
// dormant while you sleep.
#pragma once

#include "Art/BinaryDay.h"

#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct BAquariumView : ui::Component<BAquariumView> {
  BinaryDay day;
  std::optional<double> fixedTime;  // none: moves with the UI clock
  ui::View body() const;
};

struct BVineView : ui::Component<BVineView> {
  BinaryDay day;
  std::optional<double> fixedTime;
  ui::View body() const;
};

}  // namespace vantry
