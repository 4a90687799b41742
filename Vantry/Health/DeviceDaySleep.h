// Nights and naps inferred from the user's device days (unlocked time and
// steps on the quarter-hour grid) around the sleep habit's bed and wake times.
// Pure functions; days are the calendar's day starts, from `from`'s day
// through `now`'s.
#pragma once

#include "Habits/DayReport.h"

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
// Day of waking → the share of the goal window's reported minutes that were
// quiet (0...1). Hours after `now` add nothing; a day without any busy hour in
// the window or in its own 24 hours has no entry, as a quiet night proves nothing then.
std::map<platform::Date, double> sleepCreditsFromDeviceDays(const std::vector<DeviceDayRow> &rows,
                                                            const QString &bedText, const QString &wakeText,
                                                            platform::Date from, platform::Date now);
// Day of waking → (fell asleep, woke): the longest quiet stretch around the
// goal window, bounded by activity on both sides, once the wake time has passed.
std::map<platform::Date, std::pair<platform::Date, platform::Date>> inferredNights(
    const std::vector<DeviceDayRow> &rows, const QString &bedText, const QString &wakeText, platform::Date from,
    platform::Date now);
// Day → quiet stretches of 45 minutes to 4 hours between waking and bedtime,
// earliest first; only when waking comes before bedtime on the clock.
// How far an inferred night started and ended from the goal times, in clock
// minutes wrapped into -720...720; positive is later than the goal.
struct SleepDayRead {
  int bedDeltaMinutes = 0;
  int wakeDeltaMinutes = 0;
  bool operator==(const SleepDayRead &) const = default;
};
std::map<platform::Date, SleepDayRead> sleepDayReads(const std::vector<DeviceDayRow> &rows, const QString &bedText,
                                                     const QString &wakeText, platform::Date from,
                                                     platform::Date now);
// The base credits, with every day that has a read set to 1 when neither edge
// was more than 15 minutes late (early always counts) and 0 otherwise.
std::map<platform::Date, double> mergeSleepCredits(const std::map<platform::Date, double> &base,
                                                   const std::map<platform::Date, SleepDayRead> &reads);
std::map<platform::Date, std::vector<DayNap>> inferredNaps(const std::vector<DeviceDayRow> &rows,
                                                           const QString &bedText, const QString &wakeText,
                                                           platform::Date from, platform::Date now);

}  // namespace vantry
