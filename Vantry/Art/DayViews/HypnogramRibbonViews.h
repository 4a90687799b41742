// The day along a midnight-to-midnight axis: a sleep-lab line that runs high
// while awake, and a ribbon of 24 coloured segments.
#pragma once

#include "Art/BinaryDay.h"

#include "platform/ui/Path.h"
#include "platform/ui/View.h"

namespace vantry {

struct BHypnogramView : ui::Component<BHypnogramView> {
  BinaryDay day;
  // One horizontal step per elapsed hour at its level; none without one.
  static ui::Path line(const BinaryDay &day, double width, double height);
  ui::View body() const;
};

struct BRibbonView : ui::Component<BRibbonView> {
  BinaryDay day;
  ui::View body() const;
};

}  // namespace vantry
