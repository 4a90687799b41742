// What the day views gallery needs from the activity side, which the art may
// not read: the day's hourly records (read while drawing, so the gallery
// follows the hub and the recordings) and whether the hub holds the day's
// entries, with the loads that fill them. The shell installs it; until then
// the gallery shows the example day and asks for nothing.
#pragma once

#include "Art/ProtoDay.h"

#include "platform/core/Date.h"

#include <functional>

namespace vantry {

struct DayViewsSupport {
  std::function<ProtoDay(platform::Date day)> protoDay;
  // Keyed by the start of the day.
  std::function<bool(platform::Date dayStart)> hasHourlyBuckets;
  std::function<bool(platform::Date dayStart)> hasOtherDeviceBlocks;
  std::function<bool(platform::Date dayStart)> hasOtherDeviceSteps;
  // Both return at once; the hub publishes what they find.
  std::function<void(platform::Date day)> loadHourlyBuckets;
  std::function<void(platform::Date day)> loadOtherDeviceDays;

  static void install(DayViewsSupport support);
  static const DayViewsSupport &current();
};

}  // namespace vantry
