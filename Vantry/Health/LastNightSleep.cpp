/*
 * Tries two sources for the night in turn. The sleep pages' edges win as soon as they hold a
 * fall-asleep time; otherwise the cached day reports of the user id in user defaults go through
 * latestPublishedNight(), and its pick counts only when its day is today.
 */
#include "LastNightSleep.h"

#include "Backend/RemoteDataCache.h"
#include "Habits/HabitCompletionDay.h"
#include "Health/SleepGoalPageHelpers.h"
#include "Health/VerificationController.h"

#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"

namespace vantry {

std::optional<LastNight> lastNightSleep(const QString &bedTarget, const QString &wakeTarget) {
  const platform::Date now = platform::Date::now();
  const auto edges =
      SleepGoalPageHelpers::readNightEdges(now, bedTarget, wakeTarget, VerificationController::shared());
  // A night still in progress passes here as well: only the fall-asleep time is required, and
  // wokeUpAt is handed on as it is.
  if (edges && edges->fellAsleepAt) return LastNight{*edges->fellAsleepAt, edges->wokeUpAt};

  const auto userId = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!userId) return std::nullopt;
  const auto reports =
      RemoteDataCache::shared()
          .readList<DayReport>(QStringLiteral("day_reports"), *userId,
                               [](const QJsonValue &v) { return DayReport::fromJson(v, platform::json::DateForm::Iso8601Lenient); })
          .value_or(std::vector<DayReport>{});
  const auto night = latestPublishedNight(reports);
  if (!night) return std::nullopt;
  const auto day = dateFromDayKey(night->day);
  // The newest complete report may be days old, so an earlier day gives nothing instead of passing
  // for last night.
  if (!day || !platform::Calendar::isDateInToday(*day)) return std::nullopt;
  return LastNight{night->asleep, night->woke};
}

std::optional<PublishedNight> latestPublishedNight(const std::vector<DayReport> &reports) {
  const DayReport *best = nullptr;
  // The comparison is strict, so of two reports with the same day the first in the list stays.
  for (const DayReport &r : reports)
    if (r.sleepStart && r.wakeAt && (!best || r.day > best->day)) best = &r;
  if (!best) return std::nullopt;
  return PublishedNight{best->day, *best->sleepStart, *best->wakeAt};
}

}  // namespace vantry
