// The on/off history math of the filter's devices. So far its interval record.
#pragma once

#include "platform/core/Date.h"

namespace vantry::FilterStatusTimeline {

// One stretch of a device's filter state.
struct Interval {
  platform::Date start;
  platform::Date end;
  bool isOn = false;
  bool operator==(const Interval &) const = default;
};

}  // namespace vantry::FilterStatusTimeline
