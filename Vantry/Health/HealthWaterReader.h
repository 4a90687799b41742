// Water from a health store: there is none on a Linux desktop, so the reader
// is unavailable, its watch does nothing and a day's entries are none.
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
  // The day's entries (moment, millilitres), at once.
  void readDayEntries(platform::Date day,
                      const std::function<void(std::vector<std::pair<platform::Date, double>>)> &completion);
};

}  // namespace vantry
