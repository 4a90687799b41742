// The values behind the month calendar's day rings: one wedge per tracked
// habit, each day's credit per wedge and the month's completion.
#pragma once

#include "Habits/UserHabit.h"

#include "platform/core/Date.h"
#include "platform/ui/Color.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vantry {

struct FilterStatusEvent;
struct FilterDeviceShareStatus;

// One wedge of the day ring.
struct MonthSegment {
  UserHabit habit;
  ui::Color color;
  bool isFilter = false;  // the one network-filter wedge, always last
  bool isSleep = false;
  std::optional<QString> recordKey;  // lower-cased habit id, the verified-days key
};

struct FilterDayCredit {
  double coverage = 0;  // 0...1 of the day up to now
  bool wasEverOff = false;
  bool operator==(const FilterDayCredit &) const = default;
};

struct MonthDayModel {
  platform::Date date;
  int number = 0;  // day of the month
  std::vector<double> credits;
  std::vector<bool> activeMask;
  bool filterWasOff = false;
  bool isToday = false;
  bool isFuture = false;
  bool operator==(const MonthDayModel &) const = default;
};

struct MonthModel {
  platform::Date id;  // the month date as the caller listed it
  QString title;
  int leadingBlanks = 0;
  std::vector<MonthDayModel> days;
  std::optional<double> percent;
  int daysCounted = 0;
  bool operator==(const MonthModel &) const = default;
};

using VerifiedDays = std::map<platform::Date, std::set<QString>>;

std::vector<MonthSegment> monthSegments(const std::vector<UserHabit> &habits);

// Day start → the filter's coverage, from `start`'s day through today.
std::map<platform::Date, FilterDayCredit> filterDayCredits(const std::vector<FilterStatusEvent> &events,
                                                           platform::Date start,
                                                           const std::vector<FilterDeviceShareStatus> &devices);

// The first day each segment's habit counts on (its tracking start's day), or
// none when it has always counted.
std::vector<std::optional<platform::Date>> trackedFromDays(const std::vector<MonthSegment> &segments);

// A segment's credit on a past or present day it is tracked: the filter's
// coverage, else the night's sleep credit where there is one, else 1 when its
// habit was verified that day.
double segmentDayCredit(const MonthSegment &segment, platform::Date day, const VerifiedDays &verified,
                        const FilterDayCredit *filter, const std::map<platform::Date, double> &sleepCredits);

std::vector<MonthModel> buildMonthModels(const std::vector<platform::Date> &months,
                                         const std::vector<MonthSegment> &segments, const VerifiedDays &verified,
                                         const std::map<platform::Date, FilterDayCredit> &filterCredits,
                                         const std::map<platform::Date, double> &sleepCredits);

}  // namespace vantry
