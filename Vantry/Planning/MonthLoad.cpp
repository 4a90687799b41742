/*
 * Gathers what the month calendar needs and hands it to buildMonthModels. The load runs in
 * sequence: the entry log is pulled, verification records are fetched and turned into verified
 * days, and the habits become segments. Those segments then decide whether filter evidence and
 * device days are fetched at all. A cancelled token ends the load after whichever await it is
 * noticed, and the helpers pass that on as an empty outer optional.
 */
#include "MonthLoad.h"

#include "Backend/RemoteDataCache.h"
#include "Social/SharingService.h"
#include "Filter/FilterUptimeService.h"
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitController.h"
#include "Habits/HabitEntryLog.h"
#include "Health/DeviceDaySleep.h"
#include "Social/VerifiedDays.h"
#include "Habits/DayReport.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"

#include <algorithm>

namespace vantry {
namespace month_load_detail {

// Shared by the save and the read of the cached rows; if the two differed, the fallback would find
// nothing.
const QString kDeviceDaysKey = QStringLiteral("device_days_calendar");

}  // namespace month_load_detail

// The parameters are taken by value because a coroutine outlives the call that starts it, and a
// reference could dangle after the first suspension.
QCoro::Task<std::optional<FilterEvidence>> fetchFilterEvidence(platform::CancellationToken token, QString userId) {
  FilterEvidence evidence;
  evidence.history = co_await SharingService::shared().fetchFilterStatusHistory(userId, true);
  if (token.isCancelled()) co_return std::nullopt;
  evidence.devices = co_await SharingService::shared().fetchFilterDeviceStatuses(userId, true);
  if (token.isCancelled()) co_return std::nullopt;
  co_return evidence;
}

bool hasFilterSegment(const std::vector<MonthSegment> &segments) {
  return std::any_of(segments.begin(), segments.end(), [](const MonthSegment &s) { return s.isFilter; });
}

// monthSegments sets isSleep just when the habit has a window, so a sleep segment built there
// yields one.
std::optional<std::pair<QString, QString>> firstSleepWindow(const std::vector<MonthSegment> &segments) {
  const auto sleep = std::find_if(segments.begin(), segments.end(), [](const MonthSegment &s) { return s.isSleep; });
  if (sleep == segments.end()) return std::nullopt;
  return sleep->habit.bedWakeWindow();
}

std::optional<std::vector<DeviceDayRow>> cachedSleepDeviceDays(const QString &userId) {
  return RemoteDataCache::shared().readList<DeviceDayRow>(
      month_load_detail::kDeviceDaysKey, userId, [](const QJsonValue &v) { return DeviceDayRow::fromJson(v); });
}

QCoro::Task<std::optional<std::optional<std::vector<DeviceDayRow>>>> fetchSleepDeviceDays(
    platform::CancellationToken token, QString userId, platform::Date start) {
  // The night that ends on the first morning begins the evening before, so its rows are needed
  // too.
  const platform::Date from = platform::Calendar::addingDays(start, -1);
  const std::optional<std::vector<DeviceDayRow>> fetched = co_await FilterUptimeService::shared().fetchDeviceDays(
      utcDayKey(from), utcDayKey(platform::Date::now()), FilterUptimeService::DeviceDayScope::all, std::nullopt);
  // Checked before the cache is touched, so a cancelled load saves nothing.
  if (token.isCancelled()) co_return std::nullopt;
  // Even when the cache has no rows, the outer optional holds a value, which lets the caller tell
  // this from cancellation. A fetched empty list is not a failure: it replaces the cached rows.
  if (!fetched) co_return cachedSleepDeviceDays(userId);
  RemoteDataCache::shared().saveList(*fetched, month_load_detail::kDeviceDaysKey, userId,
                                     [](const DeviceDayRow &r) { return r.toJson(); });
  co_return fetched;
}

SleepEvidence sleepEvidence(const std::vector<DeviceDayRow> &rows, const std::pair<QString, QString> &window,
                            platform::Date start, platform::Date now) {
  SleepEvidence evidence;
  // The reads come first because they are merged into the credits below.
  evidence.reads = sleepDayReads(rows, window.first, window.second, start, now);
  evidence.credits =
      mergeSleepCredits(sleepCreditsFromDeviceDays(rows, window.first, window.second, start, now), evidence.reads);
  return evidence;
}

QCoro::Task<std::optional<MonthLoadResult>> loadMonthEvidence(platform::CancellationToken token,
                                                              std::vector<platform::Date> months,
                                                              platform::Date currentMonth) {
  const std::optional<QString> userId = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!userId) co_return std::nullopt;
  // Takes the front as the earliest month, so months must be in ascending order. An empty list
  // still loads records and segments, but yields no month models.
  const platform::Date start = months.empty() ? currentMonth : months.front();
  // Runs before completionRecords asks the same log for its records further down.
  co_await HabitEntryLog::shared().pull(dayKeyString(start));
  if (token.isCancelled()) co_return std::nullopt;
  const std::vector<FriendVerificationRecord> fetched = co_await SharingService::shared().fetchVerificationRecords(*userId);
  if (token.isCancelled()) co_return std::nullopt;
  MonthLoadResult result;
  const std::set<QString> keys = HabitCompletionHistory::shared().completionKeys(fetched);
  result.records = HabitEntryLog::shared().completionRecords(keys);
  const VerifiedDays verified = verifiedDaysByHabit(result.records);
  result.segments = monthSegments(HabitController::shared().habits.get());

  // Stays empty without a filter segment, and no filter request is made.
  std::map<platform::Date, FilterDayCredit> filterCredits;
  if (hasFilterSegment(result.segments)) {
    const std::optional<FilterEvidence> filter = co_await fetchFilterEvidence(token, *userId);
    // No value here means cancelled, so the whole load stops instead of showing days without
    // filter credit.
    if (!filter) co_return std::nullopt;
    filterCredits = filterDayCredits(filter->history, start, filter->devices);
  }
  std::map<platform::Date, double> sleep;
  const std::optional<std::pair<QString, QString>> window = firstSleepWindow(result.segments);
  if (window) {
    const std::optional<std::optional<std::vector<DeviceDayRow>>> rows =
        co_await fetchSleepDeviceDays(token, *userId, start);
    if (!rows) co_return std::nullopt;
    // Without any rows the sleep map stays empty, and sleep segments fall back to the verified
    // records in segmentDayCredit.
    if (*rows) sleep = sleepEvidence(**rows, *window, start, platform::Date::now()).credits;
  }
  // Nothing is awaited after the last token check, so no further check is needed.
  result.monthModels = buildMonthModels(months, result.segments, verified, filterCredits, sleep);
  co_return result;
}

}  // namespace vantry
