// Nights and naps inferred from the user's device days (unlocked time and
// steps on the quarter-hour grid) around the sleep habit's bed and wake times.
// Pure functions; days are the calendar's day starts, from `from`'s day
// through `now`'s.
#pragma once

#include "Social/DayReport.h"

#include "filter-model/src/DeviceDayRow.h"
#include "platform/core/Date.h"

#include <QString>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vantry {

// Quarter starts at which some device shows the user awake and busy: over a
// minute unlocked, more than 20 steps in the quarter, or (for a row without
// quarter steps) more than 20 in the hour, marked at its last quarter.
std::set<platform::Date> deviceDayActiveMoments(const std::vector<DeviceDayRow> &rows);
// Day of waking → (fell asleep, woke): the longest quiet stretch around the
// goal window, bounded by activity on both sides, once the wake time has passed.
std::map<platform::Date, std::pair<platform::Date, platform::Date>> inferredNights(
    const std::vector<DeviceDayRow> &rows, const QString &bedText, const QString &wakeText, platform::Date from,
    platform::Date now);
// Day → quiet stretches of 45 minutes to 4 hours between waking and bedtime,
// earliest first; only when waking comes before bedtime on the clock.
std::map<platform::Date, std::vector<DayNap>> inferredNaps(const std::vector<DeviceDayRow> &rows,
                                                           const QString &bedText, const QString &wakeText,
                                                           platform::Date from, platform::Date now);

}  // namespace vantry
