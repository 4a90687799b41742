#include "SleepAdherenceResult.h"

#include <algorithm>
#include <cmath>

namespace vantry {

SleepAdherenceResult::Mask SleepAdherenceResult::clearBriefActiveRuns(const Mask &mask, int bucketMinutes) {
  const int minutes = std::max(bucketMinutes, 1);
  const size_t longestBrief = size_t(std::max(1, 30 / minutes));
  const size_t quietNeeded = size_t(std::ceil(60.0 / minutes));
  Mask out = mask;
  for (const auto &[start, end] : runsOf(mask, true)) {
    if (start == 0 || end == mask.size() || end - start > longestBrief) continue;
    size_t before = 0, after = 0;
    while (before < start && !mask[start - 1 - before]) ++before;
    while (end + after < mask.size() && !mask[end + after]) ++after;
    if (before >= quietNeeded && after >= quietNeeded)
      std::fill(out.begin() + long(start), out.begin() + long(end), false);
  }
  return out;
}

std::vector<SleepAdherenceResult::Run> SleepAdherenceResult::runsOf(const Mask &mask, bool value) {
  std::vector<Run> runs;
  size_t i = 0;
  while (i < mask.size()) {
    if (mask[i] != value) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < mask.size() && mask[i] == value) ++i;
    runs.emplace_back(start, i);
  }
  return runs;
}

std::vector<SleepAdherenceResult::Run> SleepAdherenceResult::inactiveRuns(const Mask &mask) {
  return runsOf(mask, false);
}

std::optional<SleepAdherenceResult::Run> SleepAdherenceResult::longestInactiveRun(const Mask &mask) {
  std::optional<Run> best;
  for (const Run &run : inactiveRuns(mask))
    if (!best || run.second - run.first > best->second - best->first) best = run;
  return best;
}

}  // namespace vantry
