/*
 * Turns habit segments and per-day evidence into one table for each calendar day, from the span's
 * start to the end of the current month. It also splits filter records by platform into combined,
 * phone and computer credits, the same three groups that buildDayTables reads.
 */
#include "TimeDayTables.h"

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"

#include "platform/core/Calendar.h"

namespace vantry {

namespace Cal = platform::Calendar;

TimeDayTables buildDayTables(platform::Date spanStart, const std::vector<MonthSegment> &segments,
                             const VerifiedDays &verified, const FilterDayCredits &filterCredits,
                             const FilterDayCredits &phoneCredits, const FilterDayCredits &computerCredits,
                             const std::map<platform::Date, double> &sleepCredits,
                             const std::map<platform::Date, SleepDayRead> &sleepReads) {
  TimeDayTables tables;
  const platform::Date todayStart = Cal::startOfDay(platform::Date::now());
  // Exclusive end: on 10 March it is 1 April, so the rest of the month gets tables too, marked as
  // future and without credit.
  const platform::Date end = Cal::startOfDay(Cal::addingMonths(Cal::startOfMonth(todayStart), 1));
  const std::vector<std::optional<platform::Date>> trackedFrom = trackedFromDays(segments);
  const auto coverage = [](const FilterDayCredits &credits, platform::Date day) {
    const auto it = credits.find(day);
    return it == credits.end() ? 0.0 : it->second.coverage;
  };
  // Steps by calendar day and not by 24 hours, so a clock change cannot shift the keys. Lookups
  // match exactly, so the maps passed in need start-of-day keys.
  for (platform::Date day = Cal::startOfDay(spanStart); day < end; day = Cal::nextStartOfDay(day)) {
    TimeDayTable table;
    table.isFuture = day > todayStart;
    const auto filterIt = filterCredits.find(day);
    const FilterDayCredit *filter = filterIt == filterCredits.end() ? nullptr : &filterIt->second;
    table.credits.reserve(segments.size());
    table.activeMask.reserve(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
      // A segment without a first tracked day is active on each day of the span.
      const bool active = !trackedFrom[i] || day >= *trackedFrom[i];
      // Mask and credits stay parallel to the segments. The mask is what tells an untracked day
      // from a tracked one that earned 0.
      table.activeMask.push_back(active);
      table.credits.push_back(table.isFuture || !active
                                  ? 0.0
                                  : segmentDayCredit(segments[i], day, verified, filter, sleepCredits));
    }
    table.phoneCoverage = coverage(phoneCredits, day);
    table.computerCoverage = coverage(computerCredits, day);
    if (const auto read = sleepReads.find(day); read != sleepReads.end()) table.sleepRead = read->second;
    table.filterWasOff = filter && filter->wasEverOff;
    // Days come in ascending order, so the end is the right hint for each insertion.
    tables.emplace_hint(tables.end(), day, std::move(table));
  }
  return tables;
}

FilterCreditsByPlatform filterCreditsByPlatform(const std::vector<FilterStatusEvent> &events, platform::Date start,
                                                const std::vector<FilterDeviceShareStatus> &devices) {
  // Exact and case-sensitive: only "macos" is a computer.
  const auto isComputer = [](const QString &platform) { return platform == QLatin1String("macos"); };
  std::vector<FilterStatusEvent> phoneEvents, computerEvents;
  // Any platform other than the computer's, even an empty one, lands with the phones, so no event
  // is dropped.
  for (const FilterStatusEvent &e : events) (isComputer(e.platform) ? computerEvents : phoneEvents).push_back(e);
  std::vector<FilterDeviceShareStatus> phones, computers;
  for (const FilterDeviceShareStatus &d : devices) (isComputer(d.platform) ? computers : phones).push_back(d);
  // The combined credits are worked out from the unsplit lists, not by adding the two halves.
  return {filterDayCredits(events, start, devices), filterDayCredits(phoneEvents, start, phones),
          filterDayCredits(computerEvents, start, computers)};
}

}  // namespace vantry
