// Today's protein from a health store. There is none on a Linux desktop: a
// read answers 0 grams at once and the watch never reports.
#pragma once

#include <functional>

namespace vantry {

class HealthProteinReader {
 public:
  static HealthProteinReader &shared();
  // Answers before it returns.
  void readTodayProteinGrams(const std::function<void(int grams)> &completion);
  void startWatching(const std::function<void(int grams)> &handler);
  void stopWatching();
};

}  // namespace vantry
