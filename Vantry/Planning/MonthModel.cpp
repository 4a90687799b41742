/*
 * Builds the calendar's segments from the habits and averages their daily credits into months. The
 * position of a segment in the list is the key that ties everything together: tracking starts,
 * active masks and credits all use the same index. filterDayCredits and the caller's sleep credits
 * supply values per day start, segmentDayCredit picks the source that applies to a segment, and
 * buildMonthModels averages first over a day's active segments and then over the counted days.
 */
#include "MonthModel.h"

#include "Filter/BrowserGuardFilterHistory.h"
#include "Filter/FilterStatusTimeline.h"
#include "Habits/HabitKinds.h"
#include "Kit/ColorHex.h"
#include "Social/RingHabitColors.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Json.h"

namespace vantry {

namespace Cal = platform::Calendar;

std::vector<MonthSegment> monthSegments(const std::vector<UserHabit> &habits) {
  std::vector<MonthSegment> segments;
  for (const auto &[habit, color] : ringHabitColors(habits)) {
    std::optional<QString> key;
    // Lower case, because segmentDayCredit looks this exact text up among the day's verified keys.
    // A habit without an id gets no key and can earn no credit from records.
    if (habit.id) key = platform::json::uuidText(*habit.id).toLower();
    segments.push_back(MonthSegment{habit, color, false, habit.bedWakeWindow().has_value(), key});
  }
  const UserHabit *filterHabit = nullptr;
  // The words are tried in order over the whole list, so a "healthy tech" habit at the end wins
  // over a "distraction" habit at the start.
  for (const char *word : {"healthy tech", "distraction"}) {
    for (const UserHabit &h : habits)
      if (h.templateName.toLower().contains(QLatin1String(word))) {
        filterHabit = &h;
        break;
      }
    if (filterHabit) break;
  }
  // Comes last and carries no record key, since its credit is the filter's coverage.
  if (filterHabit) segments.push_back(MonthSegment{*filterHabit, colorFromHex(u"#879C73"), true, false, std::nullopt});
  return segments;
}

std::map<platform::Date, FilterDayCredit> filterDayCredits(const std::vector<FilterStatusEvent> &events,
                                                           platform::Date start,
                                                           const std::vector<FilterDeviceShareStatus> &devices) {
  std::map<platform::Date, FilterDayCredit> credits;
  const auto [kept, guardless] = excludeChromeGuardDevices(devices, events);
  const std::vector<FilterStatusEvent> enrolled = FilterStatusTimeline::eventsForEnrolledDevices(guardless, kept);
  if (enrolled.empty()) return credits;
  // Stays without a value, rather than holding an empty set, when no device is kept.
  std::optional<std::set<QString>> deviceIds;
  if (!kept.empty()) {
    deviceIds.emplace();
    for (const FilterDeviceShareStatus &d : kept) deviceIds->insert(d.deviceId);
  }
  const platform::Date now = platform::Date::now();
  for (platform::Date day = Cal::startOfDay(start); day < now;) {
    const platform::Date next = Cal::nextStartOfDay(day);
    // Today is measured up to now, so the hours still to come do not lower its coverage.
    const platform::Date end = std::min(next, now);
    const auto stretches = FilterStatusTimeline::accountIntervals(enrolled, day, end, deviceIds, false);
    // A day without stretches gets no entry, which later reads as zero credit and not as switched
    // off.
    if (!stretches.empty()) {
      double covered = 0;
      bool everOff = false;
      for (const FilterStatusTimeline::AccountInterval &s : stretches) {
        const bool allOn = s.total > 0 && s.onCount == s.total;
        // Time with some but not all devices on counts half. In a 24-hour day, 18 hours with 2 of
        // 2 on and 6 hours with 1 of 2 on cover 18 + 3 = 21 hours, a coverage of 0.875, and the
        // day is marked as having been off.
        if (s.onCount > 0) covered += s.end.timeIntervalSince(s.start) * (allOn ? 1.0 : 0.5);
        everOff = everOff || (s.total > 0 && !allOn);
      }
      // Taken from the real day bounds, so a day with a clock change is divided by its own length.
      const double length = end.timeIntervalSince(day);
      credits[day] = FilterDayCredit{length > 0 ? std::min(covered / length, 1.0) : 0.0, everOff};
    }
    day = next;
  }
  return credits;
}

// One entry per segment, in the same order. Rounding to the day start makes a habit begun at 15:00
// count for that whole day; no value means it counts on every day.
std::vector<std::optional<platform::Date>> trackedFromDays(const std::vector<MonthSegment> &segments) {
  std::vector<std::optional<platform::Date>> trackedFrom;
  trackedFrom.reserve(segments.size());
  for (const MonthSegment &s : segments)
    trackedFrom.push_back(s.habit.startedTrackingAt ? std::optional(Cal::startOfDay(*s.habit.startedTrackingAt))
                                                    : std::nullopt);
  return trackedFrom;
}

// The order of the checks sets the precedence. A sleep credit for the day wins even when it is 0,
// and a verified record is consulted for sleep only when the day has no such credit.
double segmentDayCredit(const MonthSegment &s, platform::Date day, const VerifiedDays &verified,
                        const FilterDayCredit *filter, const std::map<platform::Date, double> &sleepCredits) {
  if (s.isFilter) return filter ? filter->coverage : 0.0;
  if (s.isSleep)
    if (const auto it = sleepCredits.find(day); it != sleepCredits.end()) return it->second;
  if (!s.recordKey) return 0.0;
  const auto it = verified.find(day);
  return it != verified.end() && it->second.count(*s.recordKey) ? 1.0 : 0.0;
}

std::vector<MonthModel> buildMonthModels(const std::vector<platform::Date> &months,
                                         const std::vector<MonthSegment> &segments, const VerifiedDays &verified,
                                         const std::map<platform::Date, FilterDayCredit> &filterCredits,
                                         const std::map<platform::Date, double> &sleepCredits) {
  std::vector<MonthModel> models;
  if (months.empty()) return models;
  const platform::Date today = Cal::startOfDay(platform::Date::now());
  const std::vector<std::optional<platform::Date>> trackedFrom = trackedFromDays(segments);
  for (const platform::Date month : months) {
    MonthModel model;
    model.id = month;
    const platform::Date first = Cal::startOfMonth(month);
    const int dayCount = Cal::daysInMonth(month);
    // Adding 7 keeps the remainder from going negative: weekday 1 with a first weekday of 2 gives
    // (1 - 2 + 7) % 7 = 6 blanks.
    model.leadingBlanks = (Cal::components(first).weekday - Cal::firstWeekday() + 7) % 7;
    double sum = 0;
    for (int i = 0; i < dayCount; ++i) {
      MonthDayModel day;
      day.date = Cal::addingDays(first, i);
      day.number = i + 1;
      day.isFuture = day.date > today;
      day.isToday = day.date == today;
      const auto filterIt = filterCredits.find(day.date);
      const FilterDayCredit *filter = filterIt == filterCredits.end() ? nullptr : &filterIt->second;
      double activeSum = 0;
      int active = 0;
      for (size_t j = 0; j < segments.size(); ++j) {
        const bool isActive = !trackedFrom[j] || day.date >= *trackedFrom[j];
        // Inactive segments still get a mask entry and a zero credit, which keeps both lists
        // aligned with the segments.
        day.activeMask.push_back(isActive);
        const double credit = day.isFuture || !isActive
                                  ? 0.0
                                  : segmentDayCredit(segments[j], day.date, verified, filter, sleepCredits);
        day.credits.push_back(credit);
        // Segments not yet tracked are left out of the average instead of counting as zero:
        // credits 1.0 and 0.5 beside an inactive third give 0.75, not 0.5.
        if (isActive) {
          activeSum += credit;
          ++active;
        }
      }
      // Future days and days without an active segment do not count; today does, though it is not
      // over.
      if (!day.isFuture && active > 0) {
        sum += activeSum / active;
        ++model.daysCounted;
      }
      day.filterWasOff = filter && filter->wasEverOff;
      model.days.push_back(std::move(day));
    }
    model.title = platform::DateFormat::fromTemplate(month, QStringLiteral("MMMMy"));
    // Each counted day weighs the same, however many segments were active on it. With no counted
    // day, percent keeps its initial value and a division by zero is avoided.
    if (model.daysCounted > 0) model.percent = sum / model.daysCounted;
    models.push_back(std::move(model));
  }
  return models;
}

}  // namespace vantry
