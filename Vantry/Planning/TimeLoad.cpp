/*
 * Gathers the signed-in user's verification records, filter history and sleep rows and folds them
 * into one shared, read-only value. Two paths end in the same evidence(): timeEvidenceFromCaches
 * answers at once from stored data, while loadTimeEvidence is a coroutine that awaits its sources
 * one after another. Both read the habits' segments first to decide whether filter or sleep data
 * is needed at all. The loading path gives up with nullopt when a filter or sleep fetch returns
 * none, so a caller never gets a half-loaded value.
 */
#include "TimeLoad.h"

#include "Social/SharingService.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/HabitController.h"
#include "Planning/MonthLoad.h"
#include "Social/VerifiedDays.h"

#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"

namespace vantry {
namespace time_load_detail {

std::optional<QString> signedInUser() {
  return platform::UserDefaults::standard().string(QStringLiteral("user_id"));
}

TimeEvidence evidence(std::vector<MonthSegment> segments, platform::Date spanStart,
                      const std::vector<FriendVerificationRecord> &records, const FilterCreditsByPlatform &filter,
                      const SleepEvidence &sleep) {
  // Must run before the return below, which moves segments away; the tables are built from them
  // here.
  auto days = std::make_shared<const TimeDayTables>(buildDayTables(spanStart, segments,
                                                                   verifiedDaysByHabit(records), filter.all,
                                                                   filter.phones, filter.computers, sleep.credits,
                                                                   sleep.reads));
  return {std::make_shared<const std::vector<MonthSegment>>(std::move(segments)), std::move(days)};
}

}  // namespace time_load_detail

// Going to the month's start first means the step back never lands on a missing day: 29 February
// 2024 becomes 1 February 2024, then 1 February 2023.
platform::Date timeSpanStart(platform::Date now) {
  return platform::Calendar::startOfDay(
      platform::Calendar::addingMonths(platform::Calendar::startOfMonth(now), -12));
}

CachedTimeEvidence timeEvidenceFromCaches(platform::Date spanStart) {
  std::vector<MonthSegment> segments = monthSegments(HabitController::shared().habits.get());
  std::vector<FriendVerificationRecord> records;
  FilterCreditsByPlatform filter;
  SleepEvidence sleep;
  if (const std::optional<QString> userId = time_load_detail::signedInUser()) {
    records = SharingService::cachedVerificationRecords(*userId);
    // The cached path has no device statuses, so it passes an empty device list; loadTimeEvidence
    // passes the fetched ones.
    if (hasFilterSegment(segments))
      filter = filterCreditsByPlatform(SharingService::shared().cachedFilterStatusHistory(*userId), spanStart, {});
    if (const auto window = firstSleepWindow(segments))
      sleep = sleepEvidence(cachedSleepDeviceDays(*userId).value_or(std::vector<DeviceDayRow>{}), *window, spanStart,
                            platform::Date::now());
  }
  const bool hasRecords = !records.empty();
  return {time_load_detail::evidence(std::move(segments), spanStart, records, filter, sleep), hasRecords};
}

QCoro::Task<std::optional<TimeEvidence>> loadTimeEvidence(platform::CancellationToken token,
                                                          platform::Date spanStart) {
  const std::optional<QString> userId = time_load_detail::signedInUser();
  if (!userId || token.isCancelled()) co_return std::nullopt;
  const std::vector<FriendVerificationRecord> records =
      co_await SharingService::shared().fetchVerificationRecords(*userId);
  if (token.isCancelled()) co_return std::nullopt;
  // Habits are read after the await, so the segments match the habits as they are when the records
  // arrive.
  std::vector<MonthSegment> segments = monthSegments(HabitController::shared().habits.get());
  FilterCreditsByPlatform filter;
  if (hasFilterSegment(segments)) {
    const std::optional<FilterEvidence> fetched = co_await fetchFilterEvidence(token, *userId);
    if (!fetched) co_return std::nullopt;
    filter = filterCreditsByPlatform(fetched->history, spanStart, fetched->devices);
  }
  SleepEvidence sleep;
  const std::optional<std::pair<QString, QString>> window = firstSleepWindow(segments);
  if (window) {
    const std::optional<std::optional<std::vector<DeviceDayRow>>> rows =
        co_await fetchSleepDeviceDays(token, *userId, spanStart);
    // The outer optional ends the load. An empty inner one only leaves sleep at its default, and
    // the load goes on.
    if (!rows) co_return std::nullopt;
    if (*rows) sleep = sleepEvidence(**rows, *window, spanStart, platform::Date::now());
  }
  co_return time_load_detail::evidence(std::move(segments), spanStart, records, filter, sleep);
}

}  // namespace vantry
