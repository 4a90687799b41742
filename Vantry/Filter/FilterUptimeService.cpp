#include "FilterUptimeService.h"

#include "platform/core/Log.h"

namespace vantry {

FilterUptimeService &FilterUptimeService::shared() {
  static FilterUptimeService *service = new FilterUptimeService();
  return *service;
}

QCoro::Task<> FilterUptimeService::registerDevice(std::optional<QString>) {
  platform::notBuiltYet("FilterUptimeService::registerDevice");
  co_return;
}

// The filter status history's issue builds the platform stamp.
QCoro::Task<> FilterUptimeService::stampMacPlatform() {
  platform::notBuiltYet("FilterUptimeService::stampMacPlatform");
  co_return;
}

}  // namespace vantry
