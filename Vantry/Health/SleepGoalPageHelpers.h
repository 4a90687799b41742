// Helpers of the sleep pages. So far only the night reader the last-night
// lookup asks first.
#pragma once

#include "platform/core/Date.h"

#include <QString>

#include <optional>

namespace vantry {

class VerificationController;

namespace SleepGoalPageHelpers {

struct NightEdges {
  std::optional<platform::Date> fellAsleepAt;
  std::optional<platform::Date> wokeUpAt;
};

// The night that ends on `day`, read from the sensor hub's activity against
// the bed and wake targets.
std::optional<NightEdges> readNightEdges(platform::Date day, const QString &bedTarget, const QString &wakeTarget,
                                         VerificationController &activity);

}  // namespace SleepGoalPageHelpers
}  // namespace vantry
