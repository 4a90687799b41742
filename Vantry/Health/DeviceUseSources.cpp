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

std::vector<platform::Date> awayQuarterMidpoints(platform::Date, platform::Date, const QString &) {
  platform::notBuiltYet("HomePlaceStore::awayQuarterMidpoints");
  return {};
}

QString homeLabel(const QString &userId, platform::Date) {
  if (!HomePlaceStore::shared().hasHome(userId)) return QStringLiteral("Set home");
  // Without the crossing log the store cannot say the user is away.
  platform::notBuiltYet("HomePlaceStore::isHomeAt");
  return QStringLiteral("Home");
}

}  // namespace vantry::device_use_sources
