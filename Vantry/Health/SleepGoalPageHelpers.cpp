#include "SleepGoalPageHelpers.h"

#include "platform/core/Log.h"

namespace vantry::SleepGoalPageHelpers {

std::optional<NightEdges> readNightEdges(platform::Date, const QString &, const QString &, VerificationController &) {
  // Reads the night's asleep and wake edges from the device-activity buckets.
  platform::notBuiltYet("SleepGoalPageHelpers::readNightEdges");
  return std::nullopt;
}

}  // namespace vantry::SleepGoalPageHelpers
