// The quiet-and-active mask arithmetic of the sleep adherence reading: one
// flag per time bucket, true where the user was active.
#pragma once

#include <utility>
#include <optional>
#include <vector>

namespace vantry {

struct SleepAdherenceResult {
  using Mask = std::vector<bool>;
  using Run = std::pair<size_t, size_t>;  // half-open index range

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
