// Step samples from a health store. There is none on a Linux desktop: a read
// answers at once with no samples.
#pragma once

#include "platform/core/Date.h"

#include <functional>
#include <utility>
#include <vector>

namespace vantry {

class HealthStepSamplesReader {
 public:
  bool isAvailable() const { return false; }
  // (sample start, steps) between the two moments, at once.
  void readSamples(platform::Date from, platform::Date to,
                   const std::function<void(std::vector<std::pair<platform::Date, qint64>>)> &completion) const;
};

}  // namespace vantry
