// A sun or a moon per hour in a grid of six, and the day as a punch card of
// three rows (awake, walked, device) with a hole per elapsed hour.
#pragma once

#include "Art/BinaryDay.h"

#include "platform/ui/View.h"

namespace vantry {

struct BSunMoonView : ui::Component<BSunMoonView> {
  BinaryDay day;
  ui::View body() const;
};

struct BPunchCardView : ui::Component<BPunchCardView> {
  BinaryDay day;
  ui::View body() const;
};

}  // namespace vantry
