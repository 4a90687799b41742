#include "PokeService.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<PokeService> &sharedPokeService() {
  static std::unique_ptr<PokeService> instance;
  return instance;
}
}  // namespace

PokeService &PokeService::shared() {
  auto &p = sharedPokeService();
  if (!p) p = std::make_unique<PokeService>();
  return *p;
}
void PokeService::resetSharedForTesting() { sharedPokeService().reset(); }

// The bodies below come with this service's own subsystem.
QCoro::Task<> PokeService::refreshIncoming() {
  platform::notBuiltYet("PokeService::refreshIncoming");
  co_return;
}

}  // namespace vantry
