// Two numbers per day from a person's filter on/off history: the seconds the
// filter was off and the share of the day it covered, counting only the part
// of the day that has passed (up to `now`).
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"

#include "platform/core/Date.h"

#include <map>
#include <memory>
#include <vector>

namespace vantry {

class DaySpanIndex;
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

struct DayFilterStats {
  double offSeconds = 0;  // never below 0
  double coverage = 0;    // 0...1
  bool operator==(const DayFilterStats &) const = default;
};

// Both numbers for each given day start before `end`, over the day up to
// `end`; the history is prepared once for all days. Empty when no enrolled
// device has an event.
std::map<platform::Date, DayFilterStats> filterDayStatsByDay(const std::vector<FilterStatusEvent> &events,
                                                             const std::vector<FilterDeviceShareStatus> &devices,
                                                             const std::vector<platform::Date> &dayStarts,
                                                             platform::Date end);
std::map<platform::Date, DayFilterStats> filterDayStatsByDay(const std::vector<FilterStatusEvent> &events,
                                                             const std::vector<FilterDeviceShareStatus> &devices,
                                                             const DaySpanIndex &days, platform::Date end);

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
