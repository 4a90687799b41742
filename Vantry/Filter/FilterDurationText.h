// The filter history's short duration text: "42s", "5 min", "1h 1m", "1d 1h".
#pragma once

#include <QString>

namespace vantry {

// Exact to the second below a minute, whole minutes below an hour, hours and
// minutes below a day, then days and hours; negative counts as seconds.
QString formatDuration(double seconds);

}  // namespace vantry
