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

}  // namespace vantry
