// Today's protein from a health store. There is none on a Linux desktop: a
// read answers "no reading" at once (not 0 grams, which would be a reading)
// and the watch never reports.
#pragma once

#include <functional>
#include <optional>

namespace vantry {

class HealthProteinReader {
 public:
  static HealthProteinReader &shared();
  // Answers before it returns; nothing when no store holds a reading.
  void readTodayProteinGrams(const std::function<void(std::optional<int> grams)> &completion);
  void startWatching(const std::function<void(int grams)> &handler);
  void stopWatching();
  // Writes an amount for now; there is no store to take it, so it fails at once.
  void writeProteinGrams(int grams, const std::function<void(bool stored)> &completion);
};

}  // namespace vantry
