// What the device-use dial reads of the sensor hub and the home place store,
// in one place: the hub's per-day publications and the home log.
#pragma once

#include "Health/VerificationController.h"

#include "platform/core/Date.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vantry::device_use_sources {

struct OwnDay {
  std::vector<FilterRemoteTrafficBlock> otherDeviceBlocks;  // every device but this one
  std::map<int, qint64> otherDeviceHourSteps;
  std::map<int, qint64> otherDeviceQuarterSteps;
  std::optional<std::vector<ActivityBucket>> quarterBuckets;
  std::optional<std::vector<ActivityBucket>> hourlyBuckets;
};
// The hub's data of the day that starts at `dayStart`.
OwnDay ownDay(VerificationController &hub, platform::Date dayStart);

// Loads the hub's data of the day and `radius` days either side.
void preloadDaysAround(VerificationController &hub, platform::Date day, int radius);

// Midpoints of the user's away quarters in [start, end).
std::vector<platform::Date> awayQuarterMidpoints(platform::Date start, platform::Date end, const QString &userId);
// "Set home", "Away from home" or "Home".
QString homeLabel(const QString &userId, platform::Date now);

}  // namespace vantry::device_use_sources
