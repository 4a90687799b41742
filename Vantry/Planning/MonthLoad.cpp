#include "MonthLoad.h"

#include "Backend/RemoteDataCache.h"
#include "Backend/SharingService.h"
#include "Filter/FilterUptimeService.h"
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitController.h"
#include "Habits/HabitEntryLog.h"
#include "Planning/DeviceDaySleep.h"
#include "Planning/VerifiedDays.h"
#include "Social/DayReport.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"

#include <algorithm>

namespace vantry {
namespace month_load_detail {

const QString kDeviceDaysKey = QStringLiteral("device_days_calendar");

// Day start → merged sleep credit from the device days around the first sleep
// wedge's window; empty without a window or any rows.
QCoro::Task<std::map<platform::Date, double>> sleepCredits(platform::CancellationToken token,
                                                           std::vector<MonthSegment> segments, QString userId,
                                                           platform::Date start, bool *cancelled) {
  std::map<platform::Date, double> credits;
  const auto sleep = std::find_if(segments.begin(), segments.end(), [](const MonthSegment &s) { return s.isSleep; });
  if (sleep == segments.end()) co_return credits;
  const auto window = sleep->habit.bedWakeWindow();
  if (!window) co_return credits;
  const platform::Date from = platform::Calendar::addingDays(start, -1);
  const std::optional<std::vector<DeviceDayRow>> fetched = co_await FilterUptimeService::shared().fetchDeviceDays(
      utcDayKey(from), utcDayKey(platform::Date::now()), FilterUptimeService::DeviceDayScope::all, std::nullopt);
  if (token.isCancelled()) {
    *cancelled = true;
    co_return credits;
  }
  std::optional<std::vector<DeviceDayRow>> rows = fetched;
  if (rows)
    RemoteDataCache::shared().saveList(*rows, kDeviceDaysKey, userId, [](const DeviceDayRow &r) { return r.toJson(); });
  else
    rows = RemoteDataCache::shared().readList<DeviceDayRow>(
        kDeviceDaysKey, userId, [](const QJsonValue &v) { return DeviceDayRow::fromJson(v); });
  if (!rows) co_return credits;
  const auto base = sleepCreditsFromDeviceDays(*rows, window->first, window->second, start, platform::Date::now());
  const auto reads = sleepDayReads(*rows, window->first, window->second, start, platform::Date::now());
  co_return mergeSleepCredits(base, reads);
}

}  // namespace month_load_detail

QCoro::Task<std::optional<MonthLoadResult>> loadMonthEvidence(platform::CancellationToken token,
                                                              std::vector<platform::Date> months,
                                                              platform::Date currentMonth) {
  const std::optional<QString> userId = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!userId) co_return std::nullopt;
  const platform::Date start = months.empty() ? currentMonth : months.front();
  co_await HabitEntryLog::shared().pull(dayKeyString(start));
  if (token.isCancelled()) co_return std::nullopt;
  const std::vector<FriendVerificationRecord> fetched = co_await SharingService::shared().fetchVerificationRecords(*userId);
  if (token.isCancelled()) co_return std::nullopt;
  MonthLoadResult result;
  const std::set<QString> keys = HabitCompletionHistory::shared().completionKeys(fetched);
  result.records = HabitEntryLog::shared().completionRecords(keys);
  const VerifiedDays verified = verifiedDaysByHabit(result.records);
  result.segments = monthSegments(HabitController::shared().habits.get());

  std::map<platform::Date, FilterDayCredit> filterCredits;
  const bool hasFilter =
      std::any_of(result.segments.begin(), result.segments.end(), [](const MonthSegment &s) { return s.isFilter; });
  if (hasFilter) {
    const std::vector<FilterStatusEvent> history =
        co_await SharingService::shared().fetchFilterStatusHistory(*userId, true);
    if (token.isCancelled()) co_return std::nullopt;
    const std::vector<FilterDeviceShareStatus> devices =
        co_await SharingService::shared().fetchFilterDeviceStatuses(*userId, true);
    if (token.isCancelled()) co_return std::nullopt;
    filterCredits = filterDayCredits(history, start, devices);
  }
  bool cancelled = false;
  const std::map<platform::Date, double> sleep =
      co_await month_load_detail::sleepCredits(token, result.segments, *userId, start, &cancelled);
  if (cancelled || token.isCancelled()) co_return std::nullopt;
  result.monthModels = buildMonthModels(months, result.segments, verified, filterCredits, sleep);
  co_return result;
}

}  // namespace vantry
