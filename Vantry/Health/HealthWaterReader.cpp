/*
 * Drops the watch handler without keeping it and completes a day's read before returning; the
 * shared instance holds no state.
 */
#include "HealthWaterReader.h"

namespace vantry {

HealthWaterReader &HealthWaterReader::shared() {
  static HealthWaterReader reader;
  return reader;
}

void HealthWaterReader::startWatching(const std::function<void(int)> &) {}
void HealthWaterReader::stopWatching() {}
void HealthWaterReader::readDayEntries(
    platform::Date, const std::function<void(std::vector<std::pair<platform::Date, double>>)> &completion) {
  completion({});
}

}  // namespace vantry
