// Which of a few given local days a moment falls on, without a time-zone
// conversion per moment (each one costs a look at the zone file): the day
// bounds are worked out once. Gives the same day as startOfDay for moments
// inside the given days.
#pragma once

#include "platform/core/Calendar.h"
#include "platform/core/Date.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

class DaySpanIndex {
 public:
  // `dayStarts`: local day starts, in any order.
  explicit DaySpanIndex(std::vector<platform::Date> dayStarts) {
    std::sort(dayStarts.begin(), dayStarts.end());
    dayStarts.erase(std::unique(dayStarts.begin(), dayStarts.end()), dayStarts.end());
    spans_.reserve(dayStarts.size());
    for (platform::Date start : dayStarts) spans_.emplace_back(start, platform::Calendar::nextStartOfDay(start));
  }

  // Consecutive days: each start up to the next, the last up to `afterLast`
  // (the next day's start), with no zone lookup at all.
  static DaySpanIndex ofConsecutiveDays(const std::vector<platform::Date> &starts, platform::Date afterLast) {
    DaySpanIndex index;
    for (size_t i = 0; i < starts.size(); ++i)
      index.spans_.emplace_back(starts[i], i + 1 < starts.size() ? starts[i + 1] : afterLast);
    return index;
  }

  const std::vector<std::pair<platform::Date, platform::Date>> &spans() const { return spans_; }

  // The given day start of the moment's day, or none when it lies on no given day.
  std::optional<platform::Date> dayOf(platform::Date moment) const {
    auto it = std::upper_bound(spans_.begin(), spans_.end(), moment,
                               [](platform::Date m, const auto &span) { return m < span.first; });
    if (it == spans_.begin()) return std::nullopt;
    --it;
    if (!(moment < it->second)) return std::nullopt;
    return it->first;
  }

 private:
  DaySpanIndex() = default;
  std::vector<std::pair<platform::Date, platform::Date>> spans_;
};

}  // namespace vantry
