// The one order of recordings everywhere they are listed.
#pragma once

#include "Habits/VerificationJob.h"

#include <algorithm>
#include <vector>

namespace vantry {

// Newest `recordedAt` first; equal times keep their order.
inline void sortJobsNewestFirst(std::vector<VerificationJob> &jobs) {
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const VerificationJob &a, const VerificationJob &b) { return a.recordedAt > b.recordedAt; });
}

}  // namespace vantry
