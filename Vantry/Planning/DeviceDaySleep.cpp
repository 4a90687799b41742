/*
 * Infers nights and naps by marking quarter hours as active or quiet and looking for quiet runs
 * between the active ones. Both inferences turn the bed and wake texts into minutes, collect the
 * active moments of the rows into one set, and then lay a quarter grid over a window for one
 * calendar day after another. The runs come back as indexes into that grid, which are turned into
 * dates again. Nothing is kept between calls, and a clock text without minutes or an empty set of
 * moments gives an empty map.
 */
#include "DeviceDaySleep.h"

#include "Health/SleepAdherenceResult.h"
#include "Planning/ClockMinutes.h"

#include "platform/core/Calendar.h"

#include <algorithm>
#include <cmath>

namespace vantry {
namespace device_day_sleep_detail {

// Seconds in one step of the grid.
constexpr double kQuarter = 900;

// Two parallel lists: active[i] describes the quarter starting at times[i], so they must grow
// together.
struct QuarterMask {
  std::vector<platform::Date> times;
  SleepAdherenceResult::Mask active;
};

// The quarters from the one holding `from` up to `to`, each marked active or not.
QuarterMask quartersBetween(platform::Date from, platform::Date to, const std::set<platform::Date> &active) {
  QuarterMask m;
  // Rounds down in Unix time, so 22:10 starts the grid at 22:00. The set is searched for exact
  // dates, so a moment that is not on a multiple of 900 seconds would never be found.
  double t = std::floor(from.timeIntervalSince1970() / kQuarter) * kQuarter;
  for (; t < to.timeIntervalSince1970(); t += kQuarter) {
    const platform::Date at = platform::Date::fromUnixSeconds(t);
    m.times.push_back(at);
    m.active.push_back(active.count(at) > 0);
  }
  return m;
}

}  // namespace device_day_sleep_detail

std::set<platform::Date> deviceDayActiveMoments(const std::vector<DeviceDayRow> &rows) {
  std::set<platform::Date> moments;
  for (const DeviceDayRow &row : rows) {
    for (const FilterRemoteTrafficBlock &b : row.trafficBlocks())
      if (b.unlockedSeconds && *b.unlockedSeconds > 59) moments.insert(b.blockStart);
    const auto quarters = row.quarterSteps();
    for (const auto &[start, steps] : quarters)
      if (steps > 20) moments.insert(start);
    // Any quarter data in the row, even below the threshold, rules out its hourly counts.
    if (!quarters.empty()) continue;
    // 2700 seconds is 45 minutes: more than 20 steps in the hour from 07:00 mark 07:45, and the
    // three quarters before it stay quiet.
    for (const auto &[start, steps] : row.hourlySteps())
      if (steps > 20) moments.insert(start.addingTimeInterval(2700));
  }
  return moments;
}

std::map<platform::Date, std::pair<platform::Date, platform::Date>> inferredNights(
    const std::vector<DeviceDayRow> &rows, const QString &bedText, const QString &wakeText, platform::Date from,
    platform::Date now) {
  namespace d = device_day_sleep_detail;
  std::map<platform::Date, std::pair<platform::Date, platform::Date>> nights;
  const auto bed = clockMinutes(bedText), wake = clockMinutes(wakeText);
  if (!bed || !wake) return nights;
  const std::set<platform::Date> active = deviceDayActiveMoments(rows);
  // Without activity no quiet stretch could have a boundary.
  if (active.empty()) return nights;
  const platform::Date last = platform::Calendar::startOfDay(now);
  for (platform::Date day = platform::Calendar::startOfDay(from); day <= last;
       day = platform::Calendar::addingDays(day, 1)) {
    const platform::Date wakeAt = platform::Calendar::addingMinutes(day, *wake);
    // Nights are read only once their wake time has passed.
    if (wakeAt > now) continue;
    // A night belongs to the day of waking. Bed 23:00 and wake 07:00 put bedtime on the day
    // before; bed 01:00 and wake 09:00 keep both on the same day.
    const platform::Date anchor = *wake >= *bed ? day : platform::Calendar::addingDays(day, -1);
    const platform::Date bedAt = platform::Calendar::addingMinutes(anchor, *bed);
    if (!(bedAt < wakeAt)) continue;
    // The window reaches four hours past both goal times, 19:00 to 11:00 for 23:00 and 07:00, but
    // never beyond now.
    const platform::Date windowEnd = std::min(now, wakeAt.addingTimeInterval(14400));
    d::QuarterMask m = d::quartersBetween(bedAt.addingTimeInterval(-14400), windowEnd, active);
    // Must come before the search for the longest run, which reads the mask returned here.
    m.active = SleepAdherenceResult::clearBriefActiveRuns(m.active, 15);
    // The pair indexes the grid. In a window from 19:00, 18 and 49 mean asleep at 23:30 and awake
    // at 07:15.
    const auto run = SleepAdherenceResult::longestInactiveRun(m.active);
    // The quiet stretch must be bounded by activity on both sides inside the window.
    if (run && run->first > 0 && run->second < m.times.size())
      nights[day] = {m.times[run->first], m.times[run->second]};
  }
  return nights;
}

std::map<platform::Date, std::vector<DayNap>> inferredNaps(const std::vector<DeviceDayRow> &rows,
                                                           const QString &bedText, const QString &wakeText,
                                                           platform::Date from, platform::Date now) {
  namespace d = device_day_sleep_detail;
  std::map<platform::Date, std::vector<DayNap>> naps;
  const auto bed = clockMinutes(bedText), wake = clockMinutes(wakeText);
  // Bed 01:00 with wake 09:00 stops here, since 540 is not below 60.
  if (!bed || !wake || !(*wake < *bed)) return naps;
  const std::set<platform::Date> active = deviceDayActiveMoments(rows);
  if (active.empty()) return naps;
  const platform::Date last = platform::Calendar::startOfDay(now);
  for (platform::Date day = platform::Calendar::startOfDay(from); day <= last;
       day = platform::Calendar::addingDays(day, 1)) {
    const platform::Date wakeAt = platform::Calendar::addingMinutes(day, *wake);
    // Today's window ends at now, so quiet that still lasts touches the end of the grid and is not
    // listed as a nap.
    const platform::Date end = std::min(now, platform::Calendar::addingMinutes(day, *bed));
    if (!(wakeAt < end)) continue;
    const d::QuarterMask m = d::quartersBetween(wakeAt, end, active);
    std::vector<DayNap> list;
    // Runs touching either edge are dropped because their true length is unknown. The limits are
    // in quarters, 3 for 45 minutes and 16 for 4 hours. With a wake time of 07:00, the run 24 to
    // 30 is a nap from 13:00 to 14:30.
    for (const auto &[lower, upper] : SleepAdherenceResult::inactiveRuns(m.active))
      if (lower > 0 && upper < m.times.size() && upper - lower >= 3 && upper - lower <= 16)
        list.push_back({m.times[lower], m.times[upper]});
    if (!list.empty()) naps[day] = std::move(list);
  }
  return naps;
}

}  // namespace vantry
