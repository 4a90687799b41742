/*
 * Collects the dial's inputs from two sources: the sensor hub, which the caller passes in, and the
 * process-wide home place store, which is looked up here. Nothing is kept between calls, so a
 * result is a copy of what both held at that moment.
 */
#include "DeviceUseSources.h"

#include "Health/HomePlaceStore.h"


namespace vantry::device_use_sources {

OwnDay ownDay(VerificationController &hub, platform::Date dayStart) {
  OwnDay day;
  day.otherDeviceBlocks = hub.remoteBlocks(dayStart);
  day.quarterBuckets = hub.quarterBuckets(dayStart);
  // Reading the published maps also redraws the dial when the hub fills them.
  const VerificationController::DayBuckets &hourly = hub.dailyHourlyBuckets.get();
  // A day the hub has not published stays nullopt, which differs from a published day with no
  // buckets. The step maps below make no such difference: they are empty in both cases.
  if (const auto it = hourly.find(dayStart); it != hourly.end()) day.hourlyBuckets = it->second;
  const VerificationController::DayRemoteSteps &hours = hub.dailyRemoteSteps.get();
  if (const auto it = hours.find(dayStart); it != hours.end())
    day.otherDeviceHourSteps = it->second;
  const VerificationController::DayRemoteSteps &quarters = hub.dailyRemoteStepsQuarter.get();
  if (const auto it = quarters.find(dayStart); it != quarters.end())
    day.otherDeviceQuarterSteps = it->second;
  return day;
}

void preloadDaysAround(VerificationController &hub, platform::Date day, int radius) {
  hub.preloadDaysAround(day, radius);
}

std::vector<platform::Date> awayQuarterMidpoints(platform::Date start, platform::Date end, const QString &userId) {
  return HomePlaceStore::shared().awayQuarterMidpoints(start, end, userId);
}

QString homeLabel(const QString &userId, platform::Date now) {
  HomePlaceStore &store = HomePlaceStore::shared();
  // Asked first, because a user with neither a home nor a crossing would otherwise be labelled as
  // at home.
  if (!store.hasHome(userId)) return QStringLiteral("Set home");
  // No crossing yet counts as home.
  const std::optional<bool> home = HomePlaceStore::isHomeAt(now, store.crossings(userId));
  // Compares with false on purpose: an empty optional is not equal to false, while `!home` would
  // be true for it and turn an unknown state into away.
  return home == false ? QStringLiteral("Away from home") : QStringLiteral("Home");
}

}  // namespace vantry::device_use_sources
