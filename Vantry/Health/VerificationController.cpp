#include "VerificationController.h"

#include "platform/core/Log.h"

#include <memory>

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

// The bodies below come with this service's own subsystem.
void VerificationController::loadHourlyBuckets(platform::Date) {
  platform::notBuiltYet("VerificationController::loadHourlyBuckets");
}
void VerificationController::preloadRecentDays(int) {
  platform::notBuiltYet("VerificationController::preloadRecentDays");
}
void VerificationController::loadQuarterBuckets(platform::Date) {
  platform::notBuiltYet("VerificationController::loadQuarterBuckets");
}
std::optional<std::vector<ActivityBucket>> VerificationController::hourlyBuckets(platform::Date) {
  platform::notBuiltYet("VerificationController::dailyHourlyBuckets");
  return std::nullopt;
}
std::optional<std::vector<ActivityBucket>> VerificationController::quarterBuckets(platform::Date) {
  platform::notBuiltYet("VerificationController::dailyQuarterBuckets");
  return std::nullopt;
}
std::vector<FilterRemoteTrafficBlock> VerificationController::remoteBlocks(platform::Date) {
  platform::notBuiltYet("VerificationController::dailyRemoteBlocks");
  return {};
}

}  // namespace vantry
