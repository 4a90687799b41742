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
  // Writes an amount for now; there is no store to take it, so it fails at once.
  void writeProteinGrams(int grams, const std::function<void(bool stored)> &completion);
};

}  // namespace vantry
