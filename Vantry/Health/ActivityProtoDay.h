// The day pictures' hourly records of one day, built from the sensor hub's
// hourly buckets and the day's recordings.
#pragma once

#include <vector>

#include "Art/ProtoDay.h"
#include "platform/core/Date.h"

namespace vantry {

class VerificationController;
struct ActivityBucket;
struct VerificationJob;

// Reads the hub, so a screen that builds it while drawing follows the buckets.
ProtoDay activityProtoDay(platform::Date day, VerificationController &activity);
// Each hour takes the first bucket with its index; recordings by the hour of
// their start, named by the grade's label or "Recording".
ProtoDay protoDayOf(const std::vector<ActivityBucket> &buckets, const std::vector<VerificationJob> &jobs);

}  // namespace vantry
