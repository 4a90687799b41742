/*
 * Ignores both moments and completes before returning; an empty std::function would throw here.
 */
#include "HealthStepSamplesReader.h"

namespace vantry {

void HealthStepSamplesReader::readSamples(
    platform::Date, platform::Date,
    const std::function<void(std::vector<std::pair<platform::Date, qint64>>)> &completion) const {
  completion({});
}

}  // namespace vantry
