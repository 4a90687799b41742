#include "DelayWaiverService.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<DelayWaiverService> &sharedDelayWaiverService() {
  static std::unique_ptr<DelayWaiverService> instance;
  return instance;
}
}  // namespace

DelayWaiverService &DelayWaiverService::shared() {
  auto &p = sharedDelayWaiverService();
  if (!p) p = std::make_unique<DelayWaiverService>();
  return *p;
}
void DelayWaiverService::resetSharedForTesting() { sharedDelayWaiverService().reset(); }

// The bodies below come with this service's own subsystem.
QCoro::Task<> DelayWaiverService::refreshArrivals() {
  platform::notBuiltYet("DelayWaiverService::refreshArrivals");
  co_return;
}
QCoro::Task<> DelayWaiverService::refreshDecisions() {
  platform::notBuiltYet("DelayWaiverService::refreshDecisions");
  co_return;
}

}  // namespace vantry
