/*
 * Answers without consulting any store: completions run inside the call itself, so callers must be
 * ready for them before it returns, and startWatching drops its handler.
 */
#include "HealthProteinReader.h"

namespace vantry {

HealthProteinReader &HealthProteinReader::shared() {
  static HealthProteinReader reader;
  return reader;
}

void HealthProteinReader::readTodayProteinGrams(const std::function<void(std::optional<int>)> &completion) {
  completion(std::nullopt);
}
void HealthProteinReader::startWatching(const std::function<void(int)> &) {}
void HealthProteinReader::stopWatching() {}
void HealthProteinReader::writeProteinGrams(int, const std::function<void(bool)> &completion) { completion(false); }

}  // namespace vantry
