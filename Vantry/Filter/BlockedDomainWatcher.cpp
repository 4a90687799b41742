#include "BlockedDomainWatcher.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<BlockedDomainWatcher> &sharedBlockedDomainWatcher() {
  static std::unique_ptr<BlockedDomainWatcher> instance;
  return instance;
}
}  // namespace

BlockedDomainWatcher &BlockedDomainWatcher::shared() {
  auto &p = sharedBlockedDomainWatcher();
  if (!p) p = std::make_unique<BlockedDomainWatcher>();
  return *p;
}
void BlockedDomainWatcher::resetSharedForTesting() { sharedBlockedDomainWatcher().reset(); }

void BlockedDomainWatcher::start() {
  if (started_) return;
  started_ = true;
  // The browser guard's issue builds the poll of the filter's events.
  platform::notBuiltYet("BlockedDomainWatcher::start");
}

}  // namespace vantry
