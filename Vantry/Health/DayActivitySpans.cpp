/*
 * Reduces a day's evidence to two flags per quarter, active and having data, and turns runs of
 * these flags into awake and idle hour spans. Evidence comes in by two routes, activity buckets
 * with recordings or sets of instants, and both meet in activitySpansOfQuarters, so both kinds of
 * day follow the same bridging rules. The remaining functions cut, intersect, join and measure
 * finished spans and know nothing of quarters.
 */
#include "DayActivitySpans.h"

#include "Health/SleepAdherenceResult.h"
#include "Health/VerificationController.h"
#include "Verification/VerificationJobQueue.h"
#include "Health/DeviceDaySleep.h"

#include "platform/core/Calendar.h"

#include <algorithm>
#include <cmath>

namespace vantry {

QuarterFlags bridgeActivityGaps(const QuarterFlags &active, const QuarterFlags &hasData, int longestGap) {
  const size_t gap = size_t(std::max(longestGap, 1));
  QuarterFlags result(active.size(), false);
  // A quarter beyond the end of hasData counts as having no data, so the two lists may differ in
  // length.
  const auto data = [&](size_t q) { return q < hasData.size() && hasData[q]; };
  for (size_t q = 0; q < active.size(); ++q) result[q] = active[q] && data(q);
  // Runs are taken from the untouched input, not from result, so one filled gap cannot make
  // another look shorter. With a limit of 4, active 1,0,0,1 becomes 1,1,1,1; if the third quarter
  // has no data, it becomes 1,1,0,1.
  for (const auto &[start, end] : SleepAdherenceResult::runsOf(active, false)) {
    // Leading and trailing runs, and long ones, stay as they are.
    if (start == 0 || end == active.size() || end - start > gap) continue;
    for (size_t i = start; i < end; ++i) result[i] = data(i);
  }
  return result;
}

HourSpans hourSpansOfRuns(const QuarterFlags &flags, int quartersPerHour) {
  const double d = std::max(quartersPerHour, 1);
  HourSpans spans;
  // The end of a run is exclusive: flags 28 to 31 give start 28 and end 32, which at four per hour
  // is 7.0 to 8.0.
  for (const auto &[start, end] : SleepAdherenceResult::runsOf(flags, true))
    spans.push_back({double(start) / d, double(end) / d});
  return spans;
}

HourSpans idleHourSpans(const QuarterFlags &active, const QuarterFlags &hasData, int n) {
  const QuarterFlags bridged = bridgeActivityGaps(active, hasData, n);
  // Without any activity, quiet quarters say nothing about being awake, so a day that only has
  // data yields no idle spans.
  if (std::none_of(bridged.begin(), bridged.end(), [](bool b) { return b; })) return {};
  QuarterFlags idle(hasData.size(), false);
  for (size_t q = 0; q < hasData.size(); ++q) idle[q] = hasData[q] && !(q < bridged.size() && bridged[q]);
  return hourSpansOfRuns(idle, n);
}

ActivitySpans activitySpansOfQuarters(const QuarterFlags &active, const QuarterFlags &hasData) {
  // The 4 is both the longest bridged gap, one hour, and the number of quarters per hour.
  // idleHourSpans bridges again with the same value, which keeps awake and idle from overlapping.
  const QuarterFlags bridged = bridgeActivityGaps(active, hasData, 4);
  return {hourSpansOfRuns(bridged, 4), idleHourSpans(active, hasData, 4)};
}

std::optional<ActivitySpans> dayActivitySpans(platform::Date day, VerificationController &activity) {
  const auto buckets = activity.quarterBuckets(platform::Calendar::startOfDay(day));
  if (!buckets || buckets->empty()) return std::nullopt;
  std::vector<platform::Date> recordedAt;
  for (const VerificationJob &job : VerificationJobQueue::shared().jobsOnDay(day)) recordedAt.push_back(job.recordedAt);
  return dayActivitySpansOfBuckets(*buckets, recordedAt);
}

ActivitySpans dayActivitySpansOfBuckets(std::vector<ActivityBucket> buckets,
                                        const std::vector<platform::Date> &recordedAt) {
  std::stable_sort(buckets.begin(), buckets.end(),
                   [](const ActivityBucket &a, const ActivityBucket &b) { return a.index < b.index; });
  QuarterFlags hasData, isActive;
  // A missing value counts as inactive; 59 seconds are too few, 60 are enough.
  const auto atLeastMinute = [](std::optional<qint64> s) { return s && *s >= 60; };
  for (const ActivityBucket &b : buckets) {
    // The end is exclusive, so a recording made exactly on the boundary of two adjoining buckets
    // marks only the later one.
    const bool recorded = std::any_of(recordedAt.begin(), recordedAt.end(),
                                      [&b](platform::Date t) { return b.start <= t && t < b.end; });
    hasData.push_back(b.hasData);
    // Any one sign is enough, but none counts in a bucket without data, not even a recording.
    isActive.push_back(b.hasData && (b.steps >= 6 || atLeastMinute(b.remotePhoneUnlockedSeconds) ||
                                     atLeastMinute(b.unlockedSeconds) || atLeastMinute(b.computerUnlockedSeconds) ||
                                     b.isAway.value_or(false) || recorded));
  }
  return activitySpansOfQuarters(isActive, hasData);
}

std::pair<std::set<platform::Date>, std::set<platform::Date>> deviceDayActivitySets(
    const std::vector<DeviceDayRow> &rows) {
  std::set<platform::Date> active = deviceDayActiveMoments(rows);
  // Starts from the active moments because step counts can mark a quarter that has no traffic
  // block.
  std::set<platform::Date> withData = active;
  for (const DeviceDayRow &row : rows)
    for (const FilterRemoteTrafficBlock &b : row.trafficBlocks()) withData.insert(b.blockStart);
  return {std::move(active), std::move(withData)};
}

std::optional<ActivitySpans> dayActivitySpansFromSets(platform::Date day, const std::set<platform::Date> &active,
                                                      const std::set<platform::Date> &withData) {
  if (withData.empty()) return std::nullopt;
  const double start = platform::Calendar::startOfDay(day).timeIntervalSince1970();
  QuarterFlags hasData(96, false), isActive(96, false);
  for (int q = 0; q < 96; ++q) {
    // The sets are searched for exact instants, so the key must lie on the 900-second grid: a
    // start of 1000 looks up 900, then 1800.
    const double key = std::floor((start + 900.0 * q) / 900.0) * 900.0;
    const platform::Date at = platform::Date::fromUnixSeconds(key);
    hasData[q] = withData.count(at) > 0;
    isActive[q] = active.count(at) > 0;
  }
  // The sets may hold only other days' moments, so a non-empty withData does not yet prove data
  // for this day.
  if (std::none_of(hasData.begin(), hasData.end(), [](bool b) { return b; })) return std::nullopt;
  return activitySpansOfQuarters(isActive, hasData);
}

HourSpans subtractHourSpans(const HourSpans &spans, const HourSpans &cuts) {
  HourSpans list = spans;
  for (const HourSpan &cut : cuts) {
    HourSpans next;
    for (const HourSpan &s : list) {
      // A cut inside a span leaves two pieces: 8 to 12 without 9 to 10 gives 8 to 9 and 10 to 12.
      // A cut that only touches an end changes nothing, and one that covers the span removes it.
      if (cut.to > s.from && cut.from < s.to) {
        if (cut.from > s.from) next.push_back({s.from, cut.from});
        if (cut.to < s.to) next.push_back({cut.to, s.to});
      } else {
        next.push_back(s);
      }
    }
    list = std::move(next);
  }
  return list;
}

HourSpans intersectHourSpans(const HourSpans &first, const HourSpans &second) {
  HourSpans out;
  for (const HourSpan &x : first)
    for (const HourSpan &y : second) {
      const HourSpan both{std::max(x.from, y.from), std::min(x.to, y.to)};
      // Spans that merely touch would give an empty overlap and are dropped.
      if (both.to > both.from) out.push_back(both);
    }
  return out;
}

HourSpans wrapMidnightSpans(const HourSpans &spans) {
  HourSpans sorted = spans;
  std::stable_sort(sorted.begin(), sorted.end(), [](const HourSpan &a, const HourSpan &b) { return a.from < b.from; });
  // At least two spans are needed, or a single one from 0 to 24 would be joined to itself. The
  // small tolerance absorbs rounding at midnight.
  if (sorted.size() < 2 || sorted.front().from > 0.001 || sorted.back().to < 23.999) return sorted;
  // The joined span comes first although it starts latest: 0 to 6.5, 9 to 10 and 23 to 24 become
  // 23 to 30.5, then 9 to 10.
  HourSpans out{{sorted.back().from, sorted.front().to + 24}};
  out.insert(out.end(), sorted.begin() + 1, sorted.end() - 1);
  return out;
}

std::optional<double> longestSpanMidHour(const HourSpans &spans) {
  if (spans.empty()) return std::nullopt;
  const HourSpan *longest = &spans.front();
  for (const HourSpan &s : spans)
    if (s.to - s.from > longest->to - longest->from) longest = &s;
  // The remainder brings joined spans back onto the dial: 23 to 30.5 has its middle at 26.75,
  // which gives 2.75.
  return std::fmod((longest->from + longest->to) / 2, 24.0);
}

}  // namespace vantry
