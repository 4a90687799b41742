// Today's water from a health store: there is none on a Linux desktop, so the
// reader is unavailable and its watch does nothing.
#pragma once

#include <functional>

namespace vantry {

class HealthWaterReader {
 public:
  static HealthWaterReader &shared();
  bool isAvailable() const { return false; }
  void startWatching(const std::function<void(int milliliters)> &handler);
  void stopWatching();
};

}  // namespace vantry
