// Small helpers shared by the screens that show the filter's devices and
// history side by side, so their texts agree: grouping by platform, the lock
// readout, device captions and recent day starts.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"

#include "platform/core/Date.h"

#include <QString>

#include <map>
#include <vector>

namespace vantry {

// Keyed by platform: "chrome" for the browser guard, "macos" for this computer's
// filter device whatever it stored (peers read that key), else the stored text.
std::map<QString, std::vector<FilterDeviceShareStatus>> groupFilterDevicesByPlatform(
    const std::vector<FilterDeviceShareStatus> &devices);

// 62 local day starts, 61 days ago first, today last.
std::vector<platform::Date> last62DayStarts();
// Today's start and the count − 1 days before it, newest first.
std::vector<platform::Date> recentDayStartsNewestFirst(int count);

struct FilterLockReadout {
  enum class Tint { green, orange, red };
  QString text;
  QString symbol;
  Tint tint = Tint::red;
  bool operator==(const FilterLockReadout &) const = default;
};
// The lock row over the user's own devices (the browser guard left out); with
// none, this computer's filter state alone. A signed-out device never counts as on.
FilterLockReadout filterDevicesLockReadout(const std::vector<FilterDeviceShareStatus> &devices, bool thisMacOn);

// The time alone today, else the abbreviated date and the time.
QString shortTimestampText(platform::Date date);
// "Gone since …", "Last reported …" (with " · quiet …" from 15 minutes on),
// "Added … · nothing reported yet" or "Nothing reported yet".
QString filterDeviceStatusCaption(const FilterDeviceShareStatus &device);

}  // namespace vantry
