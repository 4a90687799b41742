// The Time tab's period length and the pages it gives: one page per day, week
// or month, the current one last, each running from its first day's start to
// the next period's start in the current calendar.
#pragma once

#include "platform/core/Date.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vantry {

enum class TimeScope { day, week, month };

inline constexpr std::array<TimeScope, 3> allTimeScopes{TimeScope::day, TimeScope::week, TimeScope::month};

QString rawValue(TimeScope scope);  // "day", "week", "month"
QString label(TimeScope scope);     // "Day", "Week", "Month"
std::optional<TimeScope> timeScopeFromRaw(const QString &raw);
// What a stored value means: anything but the three raw values is a month.
TimeScope effectiveTimeScope(const QString &raw);

struct DateInterval {
  platform::Date start;
  platform::Date end;
  bool operator==(const DateInterval &) const = default;
};

// -364…0, -52…0 or -12…0, oldest first.
std::vector<int> periodOffsets(TimeScope scope);
// The page `offset` periods before the one holding `now`.
DateInterval periodInterval(TimeScope scope, int offset, platform::Date now);

}  // namespace vantry
