// Two yes/no days that move by themselves: a rack of 24 vials, full for an
// awake hour, and a dark lamp in which every awake hour is a drifting blob.
#pragma once

#include "Art/BinaryDay.h"

#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct BVialsView : ui::Component<BVialsView> {
  BinaryDay day;
  std::optional<double> fixedTime;  // none: moves with the UI clock
  ui::View body() const;
};

struct BLavaLampView : ui::Component<BLavaLampView> {
  BinaryDay day;
  std::optional<double> fixedTime;
  ui::View body() const;
};

}  // namespace vantry
