// Helpers of the sleep pages: the night reader the last-night lookup asks
// first, and the day and length texts the goal pages share.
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

// "Today", "Yesterday", else the weekday with the abbreviated month and day.
QString dayTitle(platform::Date day, platform::Date now);
// A length in hours to whole minutes: "45m", "2h", "1h 30m"; "—" when not positive.
QString durationText(double hours);

}  // namespace SleepGoalPageHelpers
}  // namespace vantry
