#include "BrowserGuardService.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<BrowserGuardService> &sharedBrowserGuardService() {
  static std::unique_ptr<BrowserGuardService> instance;
  return instance;
}
}  // namespace

BrowserGuardService &BrowserGuardService::shared() {
  auto &p = sharedBrowserGuardService();
  if (!p) p = std::make_unique<BrowserGuardService>();
  return *p;
}
void BrowserGuardService::resetSharedForTesting() { sharedBrowserGuardService().reset(); }

// The bodies below come with this service's own subsystem.
void BrowserGuardService::start() { platform::notBuiltYet("BrowserGuardService::start"); }
void BrowserGuardService::refresh() { platform::notBuiltYet("BrowserGuardService::refresh"); }

}  // namespace vantry
