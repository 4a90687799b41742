// One time block of activity as the sensor hub builds it, and one minute of
// pedometer data inside such a block.
#pragma once

#include "platform/core/Date.h"

#include <QtGlobal>

#include <optional>

namespace vantry {

struct ActivityBucket {
  qint64 index = 0;  // position in its list, from 0; also its identity
  platform::Date start;
  platform::Date end;  // exclusive
  // This machine's pedometer count, raised to the other devices' count when that is higher.
  qint64 steps = 0;
  bool hasData = false;  // the block had begun when it was built
  // This machine's filter use over the 15-minute blocks that overlap the bucket.
  std::optional<qint64> distinctDomains;
  std::optional<qint64> trafficQueryCount;
  std::optional<qint64> peakDeviceDomains;
  std::optional<qint64> unlockedSeconds;
  bool screenTimeActivity = false;
  // The other devices' use, split into phones and computers.
  std::optional<qint64> remotePhoneUnlockedSeconds;
  std::optional<qint64> remotePhoneDistinctDomains;
  std::optional<qint64> computerDistinctDomains;
  std::optional<qint64> computerQueryCount;
  std::optional<qint64> computerUnlockedSeconds;
  // Away from home at `start`; absent when that cannot be told.
  std::optional<bool> isAway;

  bool operator==(const ActivityBucket &) const = default;
};

// What the pedometer reported for one minute with steps.
struct PedometerEvent {
  qint64 id = 0;  // position of the minute inside its block
  platform::Date startDate;
  platform::Date endDate;
  qint64 numberOfSteps = 0;
  std::optional<double> distanceMeters;
  std::optional<qint64> floorsAscended;
  std::optional<qint64> floorsDescended;
  std::optional<double> currentPace;     // seconds per metre
  std::optional<double> currentCadence;  // steps per second
  std::optional<double> averageActivePace;

  bool operator==(const PedometerEvent &) const = default;
};

}  // namespace vantry
