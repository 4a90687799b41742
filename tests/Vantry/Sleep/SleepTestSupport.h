// Dates in March 2024 (UTC in test processes) and the sensor hub's buckets as
// the sleep readers see them.
#pragma once

#include <vector>

#include "Health/ActivityBucket.h"
#include "Health/VerificationController.h"
#include "platform/core/Calendar.h"

namespace vantry::testing {

inline platform::Date mar(int day, int hour, int minute = 0) {
  return *platform::Calendar::date(2024, 3, day, hour, minute);
}

// `count` buckets of `minutes` from `start`, all with data and no activity.
inline std::vector<ActivityBucket> quietBuckets(platform::Date start, int count, int minutes) {
  std::vector<ActivityBucket> list;
  for (int i = 0; i < count; ++i) {
    ActivityBucket b;
    b.index = i;
    b.start = start.addingTimeInterval(i * minutes * 60.0);
    b.end = b.start.addingTimeInterval(minutes * 60.0);
    b.hasData = true;
    list.push_back(b);
  }
  return list;
}

// The day's 96 quarters with data, stepping in [fromQuarter, toQuarter) of each given range.
inline std::vector<ActivityBucket> quarterDay(platform::Date dayStart,
                                              std::vector<std::pair<int, int>> busy) {
  auto list = quietBuckets(dayStart, 96, 15);
  for (const auto &range : busy)
    for (int q = range.first; q < range.second; ++q) list[size_t(q)].steps = 40;
  return list;
}

// The day's 24 hours with data up to (not including) `elapsedUntil`, awake in the given hours.
inline std::vector<ActivityBucket> hourDay(platform::Date dayStart, std::vector<int> awakeHours,
                                           int elapsedUntil = 24) {
  auto list = quietBuckets(dayStart, 24, 60);
  for (int h = elapsedUntil; h < 24; ++h) list[size_t(h)].hasData = false;
  for (int h : awakeHours) list[size_t(h)].steps = 300;
  return list;
}

}  // namespace vantry::testing
