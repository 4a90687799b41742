#include "HealthWaterReader.h"

namespace vantry {

HealthWaterReader &HealthWaterReader::shared() {
  static HealthWaterReader reader;
  return reader;
}

void HealthWaterReader::startWatching(const std::function<void(int)> &) {}
void HealthWaterReader::stopWatching() {}

}  // namespace vantry
