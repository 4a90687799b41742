// A day's evidence as hour spans on the 24-hour dial: when the person was
// awake and active, when they were idle while their devices reported, and the
// span arithmetic the dial needs. Pure functions over values.
#pragma once

#include "filter-model/src/DeviceDayRow.h"
#include "platform/core/Date.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vantry {

struct ActivityBucket;
class VerificationController;

// Hours from the start of the day; from < to. After joining across midnight a
// span may end beyond 24 (22:30 to 07:00 is 22.5 to 31).
struct HourSpan {
  double from = 0;
  double to = 0;
  bool operator==(const HourSpan &) const = default;
};
using HourSpans = std::vector<HourSpan>;

struct ActivitySpans {
  HourSpans awake;
  HourSpans idle;
  bool operator==(const ActivitySpans &) const = default;
};

// One flag per quarter hour (96 a day).
using QuarterFlags = std::vector<bool>;

// Interior runs of at most `longestGap` inactive quarters between active ones
// become active where they have data; leading and trailing runs never do.
QuarterFlags bridgeActivityGaps(const QuarterFlags &active, const QuarterFlags &hasData, int longestGap);
// Each run of true flags as a span; `quartersPerHour` flags make an hour.
HourSpans hourSpansOfRuns(const QuarterFlags &flags, int quartersPerHour);
// Quarters with data that stay inactive after bridging; none on a day without activity.
HourSpans idleHourSpans(const QuarterFlags &active, const QuarterFlags &hasData, int n);
// Awake and idle spans of a day's quarter flags.
ActivitySpans activitySpansOfQuarters(const QuarterFlags &active, const QuarterFlags &hasData);
// The user's own day from the sensor hub's quarter-hour buckets and the day's
// recordings; none while the buckets are not loaded.
std::optional<ActivitySpans> dayActivitySpans(platform::Date day, VerificationController &activity);
// The same over given buckets (positions by index, not by their times) and the
// instants of the day's recordings.
ActivitySpans dayActivitySpansOfBuckets(std::vector<ActivityBucket> buckets,
                                        const std::vector<platform::Date> &recordedAt);
// A friend's device days as (active moments, moments with data): every
// reported quarter has data, the active ones besides.
std::pair<std::set<platform::Date>, std::set<platform::Date>> deviceDayActivitySets(
    const std::vector<DeviceDayRow> &rows);
// A published day (a friend's device days): the 96 elapsed quarters from the
// day's start, looked up at instants floored to multiples of 900 s.
std::optional<ActivitySpans> dayActivitySpansFromSets(platform::Date day, const std::set<platform::Date> &active,
                                                      const std::set<platform::Date> &withData);

// Each cut, in turn, removed from every span it overlaps.
HourSpans subtractHourSpans(const HourSpans &spans, const HourSpans &cuts);
// Every overlapping pair, first list outer.
HourSpans intersectHourSpans(const HourSpans &first, const HourSpans &second);
// Sorted by start; a span ending at midnight joins one starting at midnight.
HourSpans wrapMidnightSpans(const HourSpans &spans);
// The middle hour (0 to 24) of the longest span, the earliest on ties.
std::optional<double> longestSpanMidHour(const HourSpans &spans);

}  // namespace vantry
