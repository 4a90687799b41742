/*
 * Works out when a night began and ended, judges both moments against the bed and wake targets,
 * and formats the related texts. The user's own night is read from fine activity spans first, with
 * the hourly read filling in an edge the spans lack. A friend's nights go through the same span
 * logic but are not judged, and a published report supplies its edges directly. Positions within a
 * day are hours counted from its start, and a night belongs to the day on which it ends.
 */
#include "SleepGoalPageHelpers.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Health/ActivityProtoDay.h"
#include "Health/SleepAdherenceResult.h"
#include "Health/VerificationController.h"
#include "Habits/DayReport.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"

namespace vantry::SleepGoalPageHelpers {
namespace {

namespace cal = platform::Calendar;

// Adds elapsed time, not clock hours: 7.5 gives the moment 27,000 seconds after the start.
platform::Date plusHours(platform::Date start, double hours) {
  return start.addingTimeInterval(hours * 3600.0);
}

// No verdict comes back when the moment is absent or no offset can be had from the target, so an
// edge can have a time and still be unjudged.
std::optional<SleepGoalSummary::Edge> edgeOf(const QString &target, std::optional<platform::Date> moment) {
  if (!moment) return std::nullopt;
  const auto offset = SleepGoalSummary::minutesOffTarget(target, *moment);
  if (!offset) return std::nullopt;
  return SleepGoalSummary::edgeForOffset(*offset);
}

}  // namespace

// The moment must match exactly, which is why the caller passes the start of the day. The first
// match wins, and the pointer reaches into `reports`, so it lasts only while that vector is alive
// and unchanged.
const DayReport *reportOfDay(const std::vector<DayReport> &reports, platform::Date dayStart) {
  for (const DayReport &r : reports)
    if (dateFromDayKey(r.day) == dayStart) return &r;
  return nullptr;
}

// The limit is checked before the cast because converting a non-finite or too large double to an
// integer is undefined. Fractions are dropped, not rounded: 149.9 gives "149".
QString wholeMetresText(double radius) {
  if (!std::isfinite(radius) || std::abs(radius) > 1e15) return QStringLiteral("0");
  return QString::number(qint64(std::trunc(radius)));
}

NightEdgesRead judgedRead(std::optional<platform::Date> fell, std::optional<platform::Date> woke,
                          const QString &bedTarget, const QString &wakeTarget) {
  return NightEdgesRead{fell, woke, edgeOf(bedTarget, fell), edgeOf(wakeTarget, woke)};
}

std::optional<NightEdgesRead> readNightEdges(platform::Date day, const QString &bedTarget,
                                             const QString &wakeTarget, VerificationController &activity) {
  const platform::Date dayStart = cal::startOfDay(day);
  const platform::Date previousStart = cal::startOfDay(cal::addingDays(dayStart, -1));
  const std::optional<SleepAdherenceResult> latest = activity.latestSleepResult.get();

  const BinaryDay today(activityProtoDay(dayStart, activity));
  const BinaryDay previous(activityProtoDay(previousStart, activity));
  const auto hourly = hourlyNightRead(dayStart, bedTarget, wakeTarget, latest, today, previous);

  std::optional<HourSpans> previousAwake;
  if (const auto spans = dayActivitySpans(previousStart, activity)) previousAwake = spans->awake;
  const auto spanNight =
      nightFromSpans(dayStart, previousStart, dayActivitySpans(dayStart, activity), previousAwake);

  // Each edge falls back on its own, so the bedtime may come from the spans and the waking time
  // from the hours.
  std::optional<platform::Date> fell = spanNight ? spanNight->fellAsleepAt : std::nullopt;
  std::optional<platform::Date> woke = spanNight ? spanNight->wokeUpAt : std::nullopt;
  if (!fell && hourly) fell = hourly->fellAsleepAt;
  if (!woke && hourly) woke = hourly->wokeUpAt;
  if (!fell && !woke) return std::nullopt;
  // Judged afresh from the final pair, as the hourly read's own verdicts may belong to moments
  // that were not used.
  return judgedRead(fell, woke, bedTarget, wakeTarget);
}

std::optional<NightEdgesRead> hourlyNightRead(platform::Date dayStart, const QString &bedTarget,
                                              const QString &wakeTarget,
                                              const std::optional<SleepAdherenceResult> &latest,
                                              const BinaryDay &today,
                                              const std::optional<BinaryDay> &previous) {
  // The previous day's sleep hour as a moment: 22 becomes 22:00 of that day, while 24 or more
  // becomes the midnight that starts this one.
  std::optional<platform::Date> evening;
  if (previous && previous->sleepHour) {
    if (*previous->sleepHour <= 23)
      evening = plusHours(cal::startOfDay(cal::addingDays(dayStart, -1)), *previous->sleepHour);
    else
      evening = dayStart;
  }
  // The stored result serves only if it is conclusive, its window ended on this very day and it
  // holds at least one edge.
  const bool usable = latest && !latest->inconclusiveReason && cal::isSameDay(latest->windowEnd, dayStart) &&
                      (latest->fellAsleepAt || latest->wokeUpAt);
  std::optional<platform::Date> fell, woke;
  if (usable) {
    fell = latest->fellAsleepAt ? latest->fellAsleepAt : evening;
    woke = latest->wokeUpAt;
    // A waking time that isn't later than the bedtime can't close the night, so the hours are
    // searched for one that does.
    if (!woke || (fell && !(*woke > *fell))) woke = wakeAfter(fell, today, dayStart);
  } else {
    fell = evening;
    woke = wakeAfter(evening, today, dayStart);
  }
  if (!fell && !woke) return std::nullopt;
  return judgedRead(fell, woke, bedTarget, wakeTarget);
}

// Gives the start of an awake hour, taking the first match in list order, so the hours must be
// ascending. The hours come smoothed from awakeHours, so a lone awake hour between quiet ones
// isn't mistaken for the morning.
std::optional<platform::Date> wakeAfter(std::optional<platform::Date> after, const BinaryDay &day,
                                        platform::Date dayStart) {
  const std::set<int> awake = awakeHours(day.hours);
  if (after) {
    for (const BinaryDay::Hour &h : day.hours)
      if (awake.count(h.hour) && plusHours(dayStart, h.hour) > *after) return plusHours(dayStart, h.hour);
    return std::nullopt;
  }
  // With no bedtime known, the first quiet hour stands for the night, so that being up past
  // midnight isn't read as waking. Awake at 0, quiet from 1 to 6 and awake at 7 and 8 gives 7:00.
  const auto quiet = std::find_if(day.hours.begin(), day.hours.end(),
                                  [](const BinaryDay::Hour &h) { return h.elapsed && !h.awake; });
  if (quiet != day.hours.end())
    for (const BinaryDay::Hour &h : day.hours)
      if (awake.count(h.hour) && h.hour > quiet->hour) return plusHours(dayStart, h.hour);
  // Reached when no hour is quiet or nobody was awake after the quiet one; the first awake hour is
  // then the best on hand.
  for (const BinaryDay::Hour &h : day.hours)
    if (awake.count(h.hour)) return plusHours(dayStart, h.hour);
  return std::nullopt;
}

// Takes the bedtime from the end of the previous day's awake time, or from the start of this day's
// morning sleep, and the waking time from that sleep's end. Both span lists must be in time order,
// since their first and last entries are read as the earliest and latest.
std::optional<SpanNight> nightFromSpans(platform::Date dayStart, platform::Date previousStart,
                                        const std::optional<ActivitySpans> &today,
                                        const std::optional<HourSpans> &previousAwake) {
  if (!today && !previousAwake) return std::nullopt;
  const HourSpans joined = joinedSleepSpans(today ? today->idle : HourSpans{});
  // The morning sleep is the first idle span of an hour or more that starts by 10:00. Idle from
  // 0.2 to 0.9 is passed over and 1.5 to 8.0 is taken.
  const auto morning = std::find_if(joined.begin(), joined.end(),
                                    [](const HourSpan &s) { return s.from <= 10.0 && s.to - s.from >= 1.0; });
  const bool found = morning != joined.end();
  const std::optional<platform::Date> sleepStart =
      found ? std::optional(plusHours(dayStart, morning->from)) : std::nullopt;

  std::optional<platform::Date> fell;
  if (previousAwake && !previousAwake->empty()) {
    const double lastEnd = previousAwake->back().to;
    // An awake span ending at 22.5 puts the bedtime at 22:30 of the previous day. One that runs to
    // about midnight says nothing of a bedtime that evening, so the start of the morning sleep is
    // used instead.
    if (lastEnd < 23.99) {
      fell = plusHours(previousStart, lastEnd);
      if (today && !today->awake.empty()) {
        const double firstAwake = today->awake.front().from;
        // Awake after midnight before the morning sleep: the night began then.
        if (found && morning->from > firstAwake)
          fell = sleepStart;
        else if (!found && firstAwake == 0.0)
          fell.reset();
      }
    } else {
      fell = sleepStart;
    }
  } else if (!(found && morning->from < 0.0001)) {
    // With no awake time from the day before, a sleep already under way at midnight may have begun
    // earlier, so its start is left unknown while its end still counts. A sleep starting at 0.5
    // does give a bedtime.
    fell = sleepStart;
  }
  const std::optional<platform::Date> woke =
      found ? std::optional(plusHours(dayStart, morning->to)) : std::nullopt;
  if (!fell && !woke) return std::nullopt;
  return SpanNight{fell, woke};
}

std::optional<NightEdgesRead> reportNightEdges(platform::Date day, const std::vector<DayReport> &reports,
                                               const std::optional<BedWakeWindow> &window) {
  const DayReport *report = reportOfDay(reports, cal::startOfDay(day));
  if (!report || (!report->sleepStart && !report->wakeAt)) return std::nullopt;
  // Without a window there is nothing to judge against, so the times are returned with no
  // verdicts.
  if (!window) return NightEdgesRead{report->sleepStart, report->wakeAt, std::nullopt, std::nullopt};
  return judgedRead(report->sleepStart, report->wakeAt, window->first, window->second);
}

// Keys are starts of days, whatever time of day the caller's dates carry. A night lacking either
// edge is left out, so a day missing from the map means no complete night was found.
std::map<platform::Date, std::pair<platform::Date, platform::Date>> friendNightEdges(
    const std::vector<DeviceDayRow> &rows, const std::vector<platform::Date> &days) {
  std::map<platform::Date, std::pair<platform::Date, platform::Date>> nights;
  if (rows.empty() || days.empty()) return nights;
  // The sets are built once from all rows, since each day also needs the day before it.
  const auto [active, withData] = deviceDayActivitySets(rows);
  for (const platform::Date day : days) {
    const platform::Date dayStart = cal::startOfDay(day);
    const platform::Date previousStart = cal::startOfDay(cal::addingDays(dayStart, -1));
    std::optional<HourSpans> previousAwake;
    if (const auto spans = dayActivitySpansFromSets(previousStart, active, withData))
      previousAwake = spans->awake;
    const auto night = nightFromSpans(dayStart, previousStart,
                                      dayActivitySpansFromSets(dayStart, active, withData), previousAwake);
    if (!night || !night->fellAsleepAt || !night->wokeUpAt) continue;
    nights[dayStart] = {*night->fellAsleepAt, *night->wokeUpAt};
  }
  return nights;
}

QString dayTitle(platform::Date day, platform::Date now) {
  if (cal::isSameDay(day, now)) return QStringLiteral("Today");
  if (cal::isSameDay(day, cal::addingDays(now, -1))) return QStringLiteral("Yesterday");
  return platform::DateFormat::fromTemplate(day, QStringLiteral("EEEEMMMd"));
}

QString durationText(double hours) {
  // Written as a negation so that NaN gets the dash as well as zero and negative lengths.
  if (!(hours > 0)) return QStringLiteral("\u2014");
  // Held well inside 64 bits before rounding: a damaged length must not overflow.
  const qint64 minutes = std::llround(std::min(hours, 1e12) * 60.0);
  // Splitting happens after rounding to whole minutes, so 7.999 hours becomes 480 minutes and
  // "8h", never "7h 60m". 7.5 gives "7h 30m" and 0.75 gives "45m".
  const qint64 h = minutes / 60, m = minutes % 60;
  if (h == 0) return QString::number(m) + u'm';
  if (m == 0) return QString::number(h) + u'h';
  return QString::number(h) + QStringLiteral("h ") + QString::number(m) + u'm';
}

QString edgeMinutesText(int minutes) {
  const int n = std::max(0, minutes);
  if (n < 60) return QString::number(n) + QStringLiteral(" min");
  // Adding 30 before dividing by 60 rounds to the nearest tenth of an hour: 90 minutes give 15
  // tenths and "1.5 hrs". 62 minutes give 10 tenths, hence "1 hr" in the singular.
  const int tenths = (n * 10 + 30) / 60;
  const int whole = tenths / 10, digit = tenths % 10;
  const QString number =
      digit == 0 ? QString::number(whole) : QString::number(whole) + u'.' + QString::number(digit);
  return number + (tenths == 10 ? QStringLiteral(" hr") : QStringLiteral(" hrs"));
}

HourSpans sleepHourSpans(const std::optional<Night> &night, const std::vector<DayNap> &naps,
                         platform::Date dayStart) {
  const platform::Date dayEnd = dayStart.addingTimeInterval(86400);
  HourSpans spans;
  // Keeps only the part inside the day's 24 hours and drops whatever has no length left. A night
  // from 23:00 to 7:00 becomes 0 to 7 on the day it ends. Overlapping spans are not merged.
  const auto clip = [&](platform::Date from, platform::Date to) {
    const platform::Date a = std::max(from, dayStart), b = std::min(to, dayEnd);
    if (b > a)
      spans.push_back({a.timeIntervalSince(dayStart) / 3600.0, b.timeIntervalSince(dayStart) / 3600.0});
  };
  if (night) clip(night->asleep, night->woke);
  for (const DayNap &nap : naps) clip(nap.startedAt, nap.endedAt);
  std::stable_sort(spans.begin(), spans.end(),
                   [](const HourSpan &a, const HourSpan &b) { return a.from < b.from; });
  return spans;
}

std::set<int> awakeHours(const std::vector<BinaryDay::Hour> &hours) {
  const auto last =
      std::find_if(hours.rbegin(), hours.rend(), [](const BinaryDay::Hour &h) { return h.elapsed; });
  if (last == hours.rend() || last->hour < 0) return {};
  std::map<int, bool> byHour;
  for (const BinaryDay::Hour &h : hours) byHour[h.hour] = h.awake;
  // The mask stops at the last elapsed hour, so hours still to come can't pass for the quiet that
  // clears a brief run: an awake hour at the very end stays awake. Hours absent from the list
  // count as quiet.
  SleepAdherenceResult::Mask mask(size_t(last->hour) + 1, false);
  for (size_t i = 0; i < mask.size(); ++i)
    if (const auto it = byHour.find(int(i)); it != byHour.end()) mask[i] = it->second;
  // In buckets of 60 minutes one awake hour is cleared when a quiet hour lies on each side, as
  // with 3 between 2 and 4.
  mask = SleepAdherenceResult::clearBriefActiveRuns(mask, 60);
  std::set<int> awake;
  for (size_t i = 0; i < mask.size(); ++i)
    if (mask[i]) awake.insert(int(i));
  return awake;
}

HourSpans joinedSleepSpans(HourSpans spans) {
  std::stable_sort(spans.begin(), spans.end(),
                   [](const HourSpan &a, const HourSpan &b) { return a.from < b.from; });
  HourSpans joined;
  for (const HourSpan &s : spans) {
    if (!joined.empty()) {
      HourSpan &last = joined.back();
      const double gap = s.from - last.to;
      // Bridges a break of up to half an hour between two sleeps of an hour or more: 0 to 3 and
      // 3.4 to 7 become 0 to 7. The joined span is what the next one is measured against, so
      // several can chain. Touching or overlapping spans have no positive gap and stay separate.
      if (gap > 0 && gap <= 0.5 && last.to - last.from >= 1 && s.to - s.from >= 1) {
        last.to = s.to;
        continue;
      }
    }
    joined.push_back(s);
  }
  return joined;
}

}  // namespace vantry::SleepGoalPageHelpers
