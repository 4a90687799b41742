#include "DeviceUseSources.h"

#include "Health/HomePlaceStore.h"

#include "platform/core/Log.h"

namespace vantry::device_use_sources {

OwnDay ownDay(VerificationController &hub, platform::Date dayStart) {
  OwnDay day;
  day.otherDeviceBlocks = hub.remoteBlocks(dayStart);
  day.quarterBuckets = hub.quarterBuckets(dayStart);
  // The hub publishes no hourly buckets or other devices' steps yet.
  platform::notBuiltYet("VerificationController::dailyHourlyBuckets");
  platform::notBuiltYet("VerificationController::dailyRemoteSteps");
  return day;
}

void preloadDaysAround(VerificationController &, platform::Date, int) {
  platform::notBuiltYet("VerificationController::preloadDaysAround");
}

std::vector<platform::Date> awayQuarterMidpoints(platform::Date start, platform::Date end, const QString &userId) {
  return HomePlaceStore::shared().awayQuarterMidpoints(start, end, userId);
}

QString homeLabel(const QString &userId, platform::Date now) {
  HomePlaceStore &store = HomePlaceStore::shared();
  if (!store.hasHome(userId)) return QStringLiteral("Set home");
  // No crossing yet counts as home.
  const std::optional<bool> home = HomePlaceStore::isHomeAt(now, store.crossings(userId));
  return home == false ? QStringLiteral("Away from home") : QStringLiteral("Home");
}

}  // namespace vantry::device_use_sources
