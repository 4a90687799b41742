#include "DeviceDaySleep.h"

#include "Health/SleepAdherenceResult.h"
#include "Habits/ClockMinutes.h"

#include "platform/core/Calendar.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace vantry {
namespace device_day_sleep_detail {

constexpr double kQuarter = 900;

struct QuarterMask {
  std::vector<platform::Date> times;
  SleepAdherenceResult::Mask active;
};

std::optional<qint64> slotValue(const std::optional<DeviceDayRow::Slots> &slots, size_t i) {
  return slots && i < slots->size() ? (*slots)[i] : std::nullopt;
}

// The row's traffic blocks read in place, without building them (a year of six
// devices' rows is over 200,000 blocks): fn(start in seconds since 1970, busy)
// for each quarter with an unlocked or domains value.
template <class F>
void forEachTrafficQuarter(const DeviceDayRow &row, std::optional<double> midnight, F fn) {
  if (!midnight) return;
  for (size_t i = 0; i < 96; ++i) {
    const std::optional<qint64> unlocked = slotValue(row.unlockedSeconds, i);
    if (!unlocked && !slotValue(row.distinctDomains, i)) continue;
    fn(*midnight + kQuarter * double(i), unlocked && *unlocked > 59);
  }
}

// The row's positive step counts read in place (as `hourlySteps` and
// `quarterSteps` give them, without building them): fn(start in seconds since
// 1970, steps) for `count` slots of `seconds` each.
template <class F>
void forEachPositiveStep(const std::optional<DeviceDayRow::Slots> &slots, std::optional<double> midnight, size_t count,
                         double seconds, F fn) {
  if (!midnight || !slots) return;
  for (size_t i = 0; i < count && i < slots->size(); ++i)
    if (const std::optional<qint64> steps = (*slots)[i]; steps && *steps > 0) fn(*midnight + seconds * double(i), *steps);
}

// Active quarters as one flag per quarter of the rows' days: a year of six
// devices holds over 100,000 of them, too many for a node each.
class ActiveQuarters {
 public:
  ActiveQuarters(double firstMidnight, double lastMidnight)
      : base_(firstMidnight), flags_(size_t(std::max(0.0, (lastMidnight - firstMidnight) / kQuarter + 96)), 0) {}
  void insert(double start) {
    if (const auto i = index(start)) insertAt(*i);
  }
  // The flag of a day's quarter `k` from the flag of its midnight: no division per quarter.
  void insertAt(size_t i) {
    count_ += flags_[i] ? 0 : 1;
    flags_[i] = 1;
  }
  bool contains(double start) const {
    const auto i = index(start);
    return i && flags_[*i];
  }
  bool empty() const { return count_ == 0; }
  // Every start read here lies on the grid within the rows' days.
  std::optional<size_t> index(double start) const {
    const double q = (start - base_) / kQuarter;
    if (!(q >= 0) || q >= double(flags_.size()) || q != std::floor(q)) return std::nullopt;
    return size_t(q);
  }
  template <class F>
  void forEach(F fn) const {
    for (size_t i = 0; i < flags_.size(); ++i)
      if (flags_[i]) fn(base_ + kQuarter * double(i));
  }

 private:
  double base_;
  std::vector<std::uint8_t> flags_;
  size_t count_ = 0;
};

ActiveQuarters activeQuarters(const std::vector<DeviceDayRow> &rows) {
  std::vector<std::optional<double>> midnights;
  midnights.reserve(rows.size());
  double first = std::numeric_limits<double>::infinity(), last = -first;
  for (const DeviceDayRow &row : rows) {
    midnights.push_back(row.dayStart());
    if (!midnights.back()) continue;
    first = std::min(first, *midnights.back());
    last = std::max(last, *midnights.back());
  }
  if (first > last) return ActiveQuarters(0, -96 * kQuarter);
  ActiveQuarters moments(first, last);
  // A row's quarter k is its midnight's flag plus k.
  const auto slot = [](const std::optional<DeviceDayRow::Slots> &slots, size_t i) {
    return slots && i < slots->size() ? (*slots)[i].value_or(0) : 0;
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    const DeviceDayRow &row = rows[r];
    const std::optional<size_t> at = midnights[r] ? moments.index(*midnights[r]) : std::nullopt;
    if (!at) continue;
    bool anyQuarter = false;
    for (size_t i = 0; i < 96; ++i) {
      if (slot(row.unlockedSeconds, i) > 59) moments.insertAt(*at + i);
      const qint64 steps = slot(row.stepsQuarter, i);
      anyQuarter = anyQuarter || steps > 0;
      if (steps > 20) moments.insertAt(*at + i);
    }
    if (anyQuarter) continue;
    for (size_t h = 0; h < 24; ++h)
      if (slot(row.steps, h) > 20) moments.insertAt(*at + 4 * h + 3);
  }
  return moments;
}

// The quarters from the one holding `from` up to `to`, each marked active or not.
QuarterMask quartersBetween(platform::Date from, platform::Date to, const ActiveQuarters &active) {
  QuarterMask m;
  double t = std::floor(from.timeIntervalSince1970() / kQuarter) * kQuarter;
  for (; t < to.timeIntervalSince1970(); t += kQuarter) {
    const platform::Date at = platform::Date::fromUnixSeconds(t);
    m.times.push_back(at);
    m.active.push_back(active.contains(t));
  }
  return m;
}

double utcOffset(platform::Date at) { return platform::Calendar::utcOffsetSeconds(at); }

// The zone's offset looked up once per UTC day, and per instant only on a day
// whose two ends differ (the clocks change that day): rows hold a UTC day of
// quarters each, and a look-up per quarter made a year of rows slow. Each
// day's answer is kept, as rows come device by device over the same days.
class DayOffsets {
 public:
  double at(platform::Date t) {
    const double day = std::floor(t.timeIntervalSince1970() / 86400) * 86400;
    if (day != day_) {
      day_ = day;
      const auto [known, added] = days_.try_emplace(day);
      if (added) {
        const double start = utcOffset(platform::Date::fromUnixSeconds(day));
        const double end = utcOffset(platform::Date::fromUnixSeconds(day + 86400));
        known->second = start == end ? std::optional(start) : std::nullopt;
      }
      steady_ = known->second;
    }
    return steady_ ? *steady_ : utcOffset(t);
  }
  // The UTC day of the last instant asked, when one offset holds all of it.
  std::optional<double> steadyDay() const { return steady_ ? std::optional(day_) : std::nullopt; }

 private:
  double day_ = std::numeric_limits<double>::quiet_NaN();
  std::optional<double> steady_;
  std::unordered_map<double, std::optional<double>> days_;
};

// Start of the local calendar hour holding `at` (exact on whole seconds, also
// in zones offset by half or quarter hours).
platform::Date hourKey(platform::Date at, DayOffsets &offsets) {
  const double offset = offsets.at(at);
  const double local = at.timeIntervalSince1970() + offset;
  return platform::Date::fromUnixSeconds(std::floor(local / 3600) * 3600 - offset);
}
platform::Date hourKey(platform::Date at) {
  DayOffsets offsets;
  return hourKey(at, offsets);
}

// Hour keys as flags over the span they cover: a year of six devices' rows
// notes some 60,000 hours, and a hash set's node each cost more than the whole
// reading. Keys fall on quarter hours in every zone of whole-quarter offsets;
// any other zone keeps them sorted instead.
struct HourEvidence {
  std::vector<double> withData, active;  // as noted; sorted when not flagged
  double base = 0;
  std::vector<std::uint8_t> flags;  // per quarter from `base`: 1 data, 2 active
  bool flagged = false;

  std::uint8_t flagsAt(platform::Date hour) const {
    const double q = (hour.timeIntervalSinceReferenceDate() - base) / kQuarter;
    return q >= 0 && q < double(flags.size()) && q == std::floor(q) ? flags[size_t(q)] : 0;
  }
  static bool holds(const std::vector<double> &keys, platform::Date hour) {
    return std::binary_search(keys.begin(), keys.end(), hour.timeIntervalSinceReferenceDate());
  }
  bool isActive(platform::Date hour) const { return flagged ? (flagsAt(hour) & 2) != 0 : holds(active, hour); }
  bool hasData(platform::Date hour) const { return flagged ? (flagsAt(hour) & 1) != 0 : holds(withData, hour); }

  void seal() {
    if (withData.empty()) return;
    const auto [lo, hi] = std::minmax_element(withData.begin(), withData.end());
    const double span = (*hi - *lo) / kQuarter + 1;
    // Whole multiples of a quarter (as fmod would tell, without its cost per key).
    const bool quarters = std::all_of(withData.begin(), withData.end(),
                                      [](double k) { return std::floor(k / kQuarter) * kQuarter == k; });
    if (quarters && span <= 4.0 * double(withData.size()) + 1024) {
      base = *lo;
      flags.assign(size_t(span), 0);
      for (double k : withData) flags[size_t((k - base) / kQuarter)] |= 1;
      for (double k : active) flags[size_t((k - base) / kQuarter)] |= 2;
      flagged = true;
      withData = {};
      active = {};
      return;
    }
    for (std::vector<double> *keys : {&withData, &active}) {
      std::sort(keys->begin(), keys->end());
      keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
    }
  }
};

// Hours with a traffic block or a positive hourly step count, and of those the
// busy ones. Quarter steps are not read here.
HourEvidence hourEvidence(const std::vector<DeviceDayRow> &rows) {
  HourEvidence e;
  DayOffsets offsets;
  // A row's quarters come an hour at a time: each hour is noted once, and again only to mark it busy.
  double lastKey = std::numeric_limits<double>::quiet_NaN();
  bool lastBusy = false;
  // The instants [sameFrom, sameTo) share the last key: within its hour and
  // the UTC day whose one offset gave it.
  double sameFrom = 0, sameTo = 0;
  const auto note = [&](platform::Date at, bool busy) {
    const double unix = at.timeIntervalSince1970();
    double key = lastKey;
    if (!(unix >= sameFrom && unix < sameTo)) {
      const platform::Date hour = hourKey(at, offsets);
      key = hour.timeIntervalSinceReferenceDate();
      sameFrom = sameTo = 0;
      if (const std::optional<double> day = offsets.steadyDay()) {
        sameFrom = std::max(hour.timeIntervalSince1970(), *day);
        sameTo = std::min(hour.timeIntervalSince1970() + 3600, *day + 86400);
      }
    }
    if (key == lastKey && (lastBusy || !busy)) return;
    if (key != lastKey) e.withData.push_back(key);
    if (busy) e.active.push_back(key);
    lastKey = key;
    lastBusy = busy;
  };
  e.withData.reserve(rows.size() * 24);
  e.active.reserve(rows.size() * 24);
  for (const DeviceDayRow &row : rows) {
    const std::optional<double> midnight = row.dayStart();
    forEachTrafficQuarter(row, midnight,
                          [&note](double start, bool busy) { note(platform::Date::fromUnixSeconds(start), busy); });
    forEachPositiveStep(row.steps, midnight, 24, 3600, [&note](double start, qint64 steps) {
      note(platform::Date::fromUnixSeconds(start), steps > 20);
    });
  }
  e.seal();
  return e;
}

// Minutes of one day's goal window with evidence, and of those the quiet ones;
// `sawActivity` when some hour the window touches was busy.
struct WindowTally {
  double covered = 0, quiet = 0;
  bool sawActivity = false;
};

WindowTally tallyWindow(const HourEvidence &e, platform::Date bedAt, platform::Date wakeAt, platform::Date now) {
  WindowTally t;
  for (platform::Date hour = hourKey(bedAt); hour < wakeAt; hour = hour.addingTimeInterval(3600)) {
    const platform::Date next = hour.addingTimeInterval(3600);
    const double minutes = std::min({next, now, wakeAt}).timeIntervalSince(std::max(hour, bedAt)) / 60;
    const bool busy = e.isActive(hour);
    if (minutes > 0 && e.hasData(hour)) {
      t.covered += minutes;
      if (!busy) t.quiet += minutes;
    }
    t.sawActivity = t.sawActivity || busy;
  }
  return t;
}

bool anyActiveHourInDay(const HourEvidence &e, platform::Date dayStart, DayOffsets &offsets) {
  for (int h = 0; h < 24; ++h)
    if (e.isActive(hourKey(dayStart.addingTimeInterval(h * 3600.0), offsets))) return true;
  return false;
}

// The goal times are clock times: on a day the clocks change, 07:00 is still
// 07:00 on the clock. A time the change skipped stays minutes after midnight.
platform::Date atClock(platform::Date dayStart, int minutes) {
  const platform::Date plain = platform::Calendar::addingMinutes(dayStart, minutes);
  const platform::Date clock = plain.addingTimeInterval(utcOffset(dayStart) - utcOffset(plain));
  return platform::Calendar::minuteOfDay(clock) == minutes ? clock : plain;
}

// Each day from the one holding `from` through `last` with the (bed instant,
// wake instant) of the night that ends on it: bed falls on the day before when
// the wake time comes earlier on the clock. Each day is stepped to once; it is
// the next night's day before.
template <class F>
void forEachNight(platform::Date from, platform::Date last, int bed, int wake, F fn) {
  const platform::Date first = platform::Calendar::startOfDay(from);
  platform::Date before = wake >= bed ? first : platform::Calendar::addingDays(first, -1);
  for (platform::Date day = first; day <= last; day = platform::Calendar::addingDays(day, 1)) {
    fn(day, atClock(wake >= bed ? day : before, bed), atClock(day, wake));
    before = day;
  }
}

int wrappedDelta(int minutes) {
  while (minutes > 720) minutes -= 1440;
  while (minutes < -720) minutes += 1440;
  return minutes;
}

}  // namespace device_day_sleep_detail

std::set<platform::Date> deviceDayActiveMoments(const std::vector<DeviceDayRow> &rows) {
  std::set<platform::Date> moments;
  device_day_sleep_detail::activeQuarters(rows).forEach(
      [&moments](double start) { moments.insert(moments.end(), platform::Date::fromUnixSeconds(start)); });
  return moments;
}

std::map<platform::Date, double> sleepCreditsFromDeviceDays(const std::vector<DeviceDayRow> &rows,
                                                            const QString &bedText, const QString &wakeText,
                                                            platform::Date from, platform::Date now) {
  namespace d = device_day_sleep_detail;
  std::map<platform::Date, double> credits;
  const auto bed = clockMinutes(bedText), wake = clockMinutes(wakeText);
  if (!bed || !wake) return credits;
  const d::HourEvidence evidence = d::hourEvidence(rows);
  d::DayOffsets offsets;
  d::forEachNight(from, platform::Calendar::startOfDay(now), *bed, *wake,
                  [&](platform::Date day, platform::Date bedAt, platform::Date wakeAt) {
                    if (!(bedAt < wakeAt)) return;
                    const d::WindowTally t = d::tallyWindow(evidence, bedAt, wakeAt, now);
                    if (!t.sawActivity && !d::anyActiveHourInDay(evidence, day, offsets)) return;
                    if (t.covered > 0) credits[day] = std::min(t.quiet / t.covered, 1.0);
                  });
  return credits;
}

std::map<platform::Date, std::pair<platform::Date, platform::Date>> inferredNights(
    const std::vector<DeviceDayRow> &rows, const QString &bedText, const QString &wakeText, platform::Date from,
    platform::Date now) {
  namespace d = device_day_sleep_detail;
  std::map<platform::Date, std::pair<platform::Date, platform::Date>> nights;
  const auto bed = clockMinutes(bedText), wake = clockMinutes(wakeText);
  if (!bed || !wake) return nights;
  const d::ActiveQuarters active = d::activeQuarters(rows);
  if (active.empty()) return nights;
  d::forEachNight(from, platform::Calendar::startOfDay(now), *bed, *wake,
                  [&](platform::Date day, platform::Date bedAt, platform::Date wakeAt) {
    // Nights are read only once their wake time has passed.
    if (wakeAt > now || !(bedAt < wakeAt)) return;
    const platform::Date windowEnd = std::min(now, wakeAt.addingTimeInterval(14400));
    d::QuarterMask m = d::quartersBetween(bedAt.addingTimeInterval(-14400), windowEnd, active);
    m.active = SleepAdherenceResult::clearBriefActiveRuns(m.active, 15);
    const auto run = SleepAdherenceResult::longestInactiveRun(m.active);
    // The quiet stretch must be bounded by activity on both sides inside the window.
    if (run && run->first > 0 && run->second < m.times.size())
      nights[day] = {m.times[run->first], m.times[run->second]};
  });
  return nights;
}

std::map<platform::Date, SleepDayRead> sleepDayReads(const std::vector<DeviceDayRow> &rows, const QString &bedText,
                                                     const QString &wakeText, platform::Date from,
                                                     platform::Date now) {
  namespace d = device_day_sleep_detail;
  std::map<platform::Date, SleepDayRead> reads;
  const auto bed = clockMinutes(bedText), wake = clockMinutes(wakeText);
  if (!bed || !wake) return reads;
  for (const auto &[day, night] : inferredNights(rows, bedText, wakeText, from, now))
    reads[day] = {d::wrappedDelta(platform::Calendar::minuteOfDay(night.first) - *bed),
                  d::wrappedDelta(platform::Calendar::minuteOfDay(night.second) - *wake)};
  return reads;
}

std::map<platform::Date, double> mergeSleepCredits(const std::map<platform::Date, double> &base,
                                                   const std::map<platform::Date, SleepDayRead> &reads) {
  std::map<platform::Date, double> merged = base;
  for (const auto &[day, read] : reads)
    merged[day] = read.bedDeltaMinutes <= 15 && read.wakeDeltaMinutes <= 15 ? 1.0 : 0.0;
  return merged;
}

std::map<platform::Date, std::vector<DayNap>> inferredNaps(const std::vector<DeviceDayRow> &rows,
                                                           const QString &bedText, const QString &wakeText,
                                                           platform::Date from, platform::Date now) {
  namespace d = device_day_sleep_detail;
  std::map<platform::Date, std::vector<DayNap>> naps;
  const auto bed = clockMinutes(bedText), wake = clockMinutes(wakeText);
  if (!bed || !wake || !(*wake < *bed)) return naps;
  const d::ActiveQuarters active = d::activeQuarters(rows);
  if (active.empty()) return naps;
  const platform::Date last = platform::Calendar::startOfDay(now);
  for (platform::Date day = platform::Calendar::startOfDay(from); day <= last;
       day = platform::Calendar::addingDays(day, 1)) {
    const platform::Date wakeAt = d::atClock(day, *wake);
    const platform::Date end = std::min(now, d::atClock(day, *bed));
    if (!(wakeAt < end)) continue;
    const d::QuarterMask m = d::quartersBetween(wakeAt, end, active);
    std::vector<DayNap> list;
    for (const auto &[lower, upper] : SleepAdherenceResult::inactiveRuns(m.active))
      if (lower > 0 && upper < m.times.size() && upper - lower >= 3 && upper - lower <= 16)
        list.push_back({m.times[lower], m.times[upper]});
    if (!list.empty()) naps[day] = std::move(list);
  }
  return naps;
}

}  // namespace vantry
