#include "AppPresenceService.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<AppPresenceService> &sharedAppPresenceService() {
  static std::unique_ptr<AppPresenceService> instance;
  return instance;
}
}  // namespace

AppPresenceService &AppPresenceService::shared() {
  auto &p = sharedAppPresenceService();
  if (!p) p = std::make_unique<AppPresenceService>();
  return *p;
}
void AppPresenceService::resetSharedForTesting() { sharedAppPresenceService().reset(); }

// The bodies below come with this service's own subsystem.
QCoro::Task<> AppPresenceService::touch(platform::Date) {
  platform::notBuiltYet("AppPresenceService::touch");
  co_return;
}

}  // namespace vantry
