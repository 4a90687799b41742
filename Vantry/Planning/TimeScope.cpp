/*
 * Maps a scope to its stored and shown names, to the list of page offsets, and to the dates each
 * page covers. A page is found by taking the start of the day, week or month holding now and
 * moving it by whole units, so offset 0 is the current period. Each end is computed from its start
 * in the same way, which makes one page end where the next begins.
 */
#include "TimeScope.h"

#include "platform/core/Calendar.h"

namespace vantry {

namespace Cal = platform::Calendar;

namespace time_scope_detail {

// Day starts moved by whole days or months; taken again as the day's start, as
// a day whose midnight a clock change skipped starts later than 00:00.
platform::Date daysOn(platform::Date dayStart, int days) { return Cal::startOfDay(Cal::addingDays(dayStart, days)); }
platform::Date monthsOn(platform::Date dayStart, int months) {
  return Cal::startOfDay(Cal::addingMonths(dayStart, months));
}

}  // namespace time_scope_detail

QString rawValue(TimeScope scope) {
  switch (scope) {
    case TimeScope::day: return QStringLiteral("day");
    case TimeScope::week: return QStringLiteral("week");
    case TimeScope::month: break;
  }
  return QStringLiteral("month");
}

QString label(TimeScope scope) {
  switch (scope) {
    case TimeScope::day: return QStringLiteral("Day");
    case TimeScope::week: return QStringLiteral("Week");
    case TimeScope::month: break;
  }
  return QStringLiteral("Month");
}

std::optional<TimeScope> timeScopeFromRaw(const QString &raw) {
  // The match is exact and case-sensitive: "week" is found, "Week" gives nullopt, which
  // effectiveTimeScope turns into month.
  for (const TimeScope scope : allTimeScopes)
    if (rawValue(scope) == raw) return scope;
  return std::nullopt;
}

TimeScope effectiveTimeScope(const QString &raw) { return timeScopeFromRaw(raw).value_or(TimeScope::month); }

std::vector<int> periodOffsets(TimeScope scope) {
  // Zero is included, so the count is 1 - lowest: 365 days, 53 weeks or 13 months.
  const int lowest = scope == TimeScope::day ? -364 : scope == TimeScope::week ? -52 : -12;
  std::vector<int> offsets;
  offsets.reserve(size_t(1 - lowest));
  for (int offset = lowest; offset <= 0; ++offset) offsets.push_back(offset);
  return offsets;
}

DateInterval periodInterval(TimeScope scope, int offset, platform::Date now) {
  using namespace time_scope_detail;
  const platform::Date today = Cal::startOfDay(now);
  switch (scope) {
    case TimeScope::day: {
      const platform::Date start = daysOn(today, offset);
      return {start, daysOn(start, 1)};
    }
    case TimeScope::week: {
      // Whole weeks of days keep the week's first weekday across clock changes.
      const platform::Date start = daysOn(Cal::startOfWeek(today), 7 * offset);
      return {start, daysOn(start, 7)};
    }
    case TimeScope::month: break;
  }
  // Moving from the month's first day avoids short months: on 31 March, offset -1 runs from 1
  // February to 1 March.
  const platform::Date start = monthsOn(Cal::startOfMonth(today), offset);
  return {start, monthsOn(start, 1)};
}

}  // namespace vantry
