// Two numbers per day from a person's filter on/off history: the seconds the
// filter was off and the share of the day it covered, counting only the part
// of the day that has passed (up to `now`).
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"

#include "platform/core/Date.h"

#include <memory>
#include <vector>

namespace vantry {

namespace FilterStatusTimeline {
class EventsByDevice;
}

// Both over the current calendar's day of `day`. The browser guard's
// pseudo-devices are left out; events of devices missing from a non-empty
// status list are ignored, and a retired device stops counting at retirement.
// The status timeline's rules decide what counts as off (brief and OS-caused
// stops do not).
double dayFilterOffSeconds(const std::vector<FilterStatusEvent> &events, platform::Date day, platform::Date now,
                           const std::vector<FilterDeviceShareStatus> &devices);
// 0...1: time with no reporting device counts as uncovered.
double dayFilterCoverage(const std::vector<FilterStatusEvent> &events, platform::Date day, platform::Date now,
                         const std::vector<FilterDeviceShareStatus> &devices);

// dayFilterCoverage for many days of one history: the events are grouped and
// put in timeline order once, not once per day.
class DayFilterCoverage {
 public:
  DayFilterCoverage(const std::vector<FilterStatusEvent> &events, const std::vector<FilterDeviceShareStatus> &devices);
  ~DayFilterCoverage();
  DayFilterCoverage(const DayFilterCoverage &) = delete;
  DayFilterCoverage &operator=(const DayFilterCoverage &) = delete;
  double operator()(platform::Date day, platform::Date now) const;

 private:
  std::vector<FilterStatusEvent> events_;  // the groups point into these
  std::unique_ptr<FilterStatusTimeline::EventsByDevice> grouped_;
};

}  // namespace vantry
