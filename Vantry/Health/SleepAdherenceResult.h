// One night's verdict against the sleep window, judged from the sensor hub's
// activity buckets, and the quiet-and-active mask arithmetic behind it: one
// flag per time bucket, true where the user was active. Pure values.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Date.h"

namespace vantry {

struct ActivityBucket;

struct SleepAdherenceResult {
  using Mask = std::vector<bool>;
  using Run = std::pair<size_t, size_t>;  // half-open index range

  bool hit = false;  // computed even when the result is inconclusive: read the reason first
  platform::Date windowStart;
  platform::Date windowEnd;
  int evaluatedBuckets = 0;
  int activeBuckets = 0;
  int longestActiveRunMinutes = 0;
  int totalActiveMinutes = 0;
  std::optional<QString> inconclusiveReason;
  int trafficBuckets = 0;
  int phoneUseBuckets = 0;
  int phoneUseMinutes = 0;
  std::optional<platform::Date> fellAsleepAt;
  std::optional<platform::Date> wokeUpAt;

  bool operator==(const SleepAdherenceResult &) const = default;

  // The buckets may come in any order and may lie partly outside the window;
  // buckets without data or not yet begun at `now` take no part.
  static SleepAdherenceResult evaluate(const std::vector<ActivityBucket> &buckets, platform::Date windowStart,
                                       platform::Date windowEnd, int bucketMinutes, platform::Date now);

  // Active runs of at most 30 minutes with an hour of quiet on both sides,
  // touching neither end, become quiet; the quiet is counted before any clearing.
  static Mask clearBriefActiveRuns(const Mask &mask, int bucketMinutes);
  // Every maximal run of buckets equal to `value`, in order.
  static std::vector<Run> runsOf(const Mask &mask, bool value);
  // Every run of quiet buckets, in order.
  static std::vector<Run> inactiveRuns(const Mask &mask);
  // The longest quiet run, the earliest on ties.
  static std::optional<Run> longestInactiveRun(const Mask &mask);
};

}  // namespace vantry
