#include "VerificationController.h"

#include "platform/core/Log.h"
#include "platform/system/Pedometer.h"

namespace vantry {
namespace {
std::unique_ptr<VerificationController> &sharedVerificationController() {
  static std::unique_ptr<VerificationController> instance;
  return instance;
}
}  // namespace

VerificationController &VerificationController::shared() {
  auto &p = sharedVerificationController();
  if (!p) p = std::make_unique<VerificationController>();
  return *p;
}
void VerificationController::resetSharedForTesting() { sharedVerificationController().reset(); }
void VerificationController::setReverseGeocoderForTesting(ReverseGeocoder) {}

VerificationController::VerificationController()
    : pedometer_(std::make_unique<platform::Pedometer>()), self_(std::make_shared<VerificationController *>(this)) {}
VerificationController::~VerificationController() { *self_ = nullptr; }

std::optional<VerificationController::Buckets> VerificationController::quarterBuckets(platform::Date dayStart) const {
  const DayBuckets &all = dailyQuarterBuckets.get();
  const auto it = all.find(dayStart);
  if (it == all.end()) return std::nullopt;
  return it->second;
}
std::vector<FilterRemoteTrafficBlock> VerificationController::remoteBlocks(platform::Date dayStart) const {
  const DayRemoteBlocks &all = dailyRemoteBlocks.get();
  const auto it = all.find(dayStart);
  return it == all.end() ? std::vector<FilterRemoteTrafficBlock>{} : it->second;
}

void VerificationController::requestLocationAuthorization() { platform::notBuiltYet("VerificationController::requestLocationAuthorization"); }
void VerificationController::requestLocation() { platform::notBuiltYet("VerificationController::requestLocation"); }
void VerificationController::locationAuthorizationChanged(LocationAuthorizationStatus) {}
void VerificationController::didUpdateLocations(const std::vector<platform::LocationFix> &) {}
void VerificationController::didFailWithError(const platform::Error &) {}
void VerificationController::refreshLocationName() {}
void VerificationController::loadActivityBuckets(int) { platform::notBuiltYet("VerificationController::loadActivityBuckets"); }
void VerificationController::loadHourlyBuckets(platform::Date) { platform::notBuiltYet("VerificationController::loadHourlyBuckets"); }
void VerificationController::loadQuarterBuckets(platform::Date) { platform::notBuiltYet("VerificationController::loadQuarterBuckets"); }
void VerificationController::loadDetailBuckets(platform::Date) { platform::notBuiltYet("VerificationController::loadDetailBuckets"); }
void VerificationController::loadDayBuckets(platform::Date, int, std::function<void(Buckets, platform::Date)>) {}
void VerificationController::loadDay(platform::Date) { platform::notBuiltYet("VerificationController::loadDay"); }
void VerificationController::preloadRecentDays(int) { platform::notBuiltYet("VerificationController::preloadRecentDays"); }
void VerificationController::preloadDaysAround(platform::Date, int) {}
void VerificationController::ensureQuarterBuckets(platform::Date) {}
void VerificationController::ensureNightQuarterBuckets(platform::Date) {}
void VerificationController::loadOtherDeviceDays(platform::Date) {}
void VerificationController::loadOtherDeviceDaysFromCache(platform::Date) {}
void VerificationController::refreshAwayMarks() {}
void VerificationController::evaluateSleep(const QString &, const QString &, int, std::function<void(bool)>) {
  platform::notBuiltYet("VerificationController::evaluateSleep");
}
std::optional<std::pair<platform::Date, platform::Date>> VerificationController::sleepWindow(int, int, platform::Date) {
  return std::nullopt;
}
void VerificationController::loadRangeBuckets(platform::Date, platform::Date, int, RangeCompletion) {}
void VerificationController::applyOtherDeviceRows(const std::vector<DeviceDayRow> &, platform::Date,
                                                  std::optional<platform::Date>) {}
QString VerificationController::otherDevicesCacheKey(platform::Date) { return {}; }
ActivityBucket VerificationController::applyLocalTrafficBlocks(const ActivityBucket &b, const std::vector<FilterTrafficBlock> &) { return b; }
ActivityBucket VerificationController::applyRemoteTrafficBlocks(const ActivityBucket &b, const std::vector<FilterRemoteTrafficBlock> &) { return b; }
VerificationController::Buckets VerificationController::mergeRemoteHourlySteps(Buckets b, const StepsByIndex &) { return b; }
VerificationController::Buckets VerificationController::mergeRemoteSteps(Buckets b, const StepsByIndex &, const StepsByIndex &) { return b; }
VerificationController::Buckets VerificationController::markAwayBuckets(Buckets b, const std::vector<HomeCrossing> &) { return b; }
VerificationController::Buckets VerificationController::markAwayForSignedInUser(Buckets b) { return b; }
bool VerificationController::isPhonePlatform(const std::optional<QString> &) { return false; }
void VerificationController::loadPedometerEvents(const ActivityBucket &) { platform::notBuiltYet("VerificationController::loadPedometerEvents"); }

}  // namespace vantry
