// Today's water from a health store: there is none on a Linux desktop, so the
// reader is unavailable and its watch does nothing.
#pragma once

#include "platform/core/Date.h"

#include <functional>
#include <utility>
#include <vector>

namespace vantry {

class HealthWaterReader {
 public:
  static HealthWaterReader &shared();
  bool isAvailable() const { return false; }
  void startWatching(const std::function<void(int milliliters)> &handler);
  void stopWatching();
  // The water entries (time, millilitres) between the two dates, delivered once: none here.
  void readDaySamples(platform::Date from, platform::Date to,
                      const std::function<void(std::vector<std::pair<platform::Date, double>>)> &completion);
};

}  // namespace vantry
