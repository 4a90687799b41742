// The Time tab's evidence folded once per load into one table per calendar
// day, from the span's first day through the end of the current month, so a
// page only looks up its own days.
#pragma once

#include "Health/DeviceDaySleep.h"
#include "Planning/MonthModel.h"

#include "platform/core/Date.h"

#include <map>
#include <optional>
#include <vector>

namespace vantry {

struct FilterStatusEvent;
struct FilterDeviceShareStatus;

struct TimeDayTable {
  std::vector<double> credits;   // per segment; 0 for future days and untracked habits
  std::vector<bool> activeMask;  // per segment: already tracked that day
  bool filterWasOff = false;
  bool isFuture = false;
  double phoneCoverage = 0;
  double computerCoverage = 0;
  std::optional<SleepDayRead> sleepRead;
  bool operator==(const TimeDayTable &) const = default;
};

using TimeDayTables = std::map<platform::Date, TimeDayTable>;
using FilterDayCredits = std::map<platform::Date, FilterDayCredit>;

TimeDayTables buildDayTables(platform::Date spanStart, const std::vector<MonthSegment> &segments,
                             const VerifiedDays &verified, const FilterDayCredits &filterCredits,
                             const FilterDayCredits &phoneCredits, const FilterDayCredits &computerCredits,
                             const std::map<platform::Date, double> &sleepCredits,
                             const std::map<platform::Date, SleepDayRead> &sleepReads);

struct FilterCreditsByPlatform {
  FilterDayCredits all;
  FilterDayCredits phones;     // every platform but exactly "macos"
  FilterDayCredits computers;  // "macos"
};
FilterCreditsByPlatform filterCreditsByPlatform(const std::vector<FilterStatusEvent> &events, platform::Date start,
                                                const std::vector<FilterDeviceShareStatus> &devices);

}  // namespace vantry
