// The sensor hub: current location, pedometer events and motion samples turned into activity buckets.
#pragma once

#include "Health/SleepAdherenceResult.h"

#include "platform/core/Observable.h"
#include "platform/core/Date.h"

#include "filter-model/src/FilterRemoteTrafficBlock.h"

#include <optional>
#include <vector>

namespace vantry {

// One time block of a day (an hour or a quarter hour) as the hub fills it.
struct ActivityBucket {
  int index = 0;  // position in the day
  platform::Date start;
  platform::Date end;
  qint64 steps = 0;
  bool hasData = false;
  std::optional<qint64> distinctDomains;  // present when network traffic was seen at all
  std::optional<qint64> unlockedSeconds;
  std::optional<qint64> remotePhoneUnlockedSeconds;
  std::optional<qint64> computerUnlockedSeconds;
  std::optional<bool> isAway;
};

class VerificationController : public platform::ObservableObject {
 public:
  static VerificationController &shared();
  static void resetSharedForTesting();

  // The last sleep evaluation.
  platform::Published<std::optional<SleepAdherenceResult>> latestSleepResult{this};

  // Builds the day's 24 hourly activity buckets and fills them with steps where available.
  void loadHourlyBuckets(platform::Date day);
  // Every day from today back to `days` ago not loaded yet: buckets, detail and other devices' rows.
  void preloadRecentDays(int days);
  void loadQuarterBuckets(platform::Date day);
  // The day's 24 hourly buckets once loaded (keyed by the day's start); none before.
  std::optional<std::vector<ActivityBucket>> hourlyBuckets(platform::Date dayStart);
  // The day's 96 quarter-hour buckets once loaded (keyed by the day's start); none before.
  std::optional<std::vector<ActivityBucket>> quarterBuckets(platform::Date dayStart);
  // The user's other devices' fifteen-minute tallies of the day that starts at `dayStart`.
  std::vector<FilterRemoteTrafficBlock> remoteBlocks(platform::Date dayStart);
};

}  // namespace vantry
