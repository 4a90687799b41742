#include "ClayStillStore.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<ClayStillStore> &sharedClayStillStore() {
  static std::unique_ptr<ClayStillStore> instance;
  return instance;
}
}  // namespace

ClayStillStore &ClayStillStore::shared() {
  auto &p = sharedClayStillStore();
  if (!p) p = std::make_unique<ClayStillStore>();
  return *p;
}
void ClayStillStore::resetSharedForTesting() { sharedClayStillStore().reset(); }

// The clay icons' own issue loads the images.
void ClayStillStore::prewarm(const std::vector<HabitObjectKind> &) {
  platform::notBuiltYet("ClayStillStore::prewarm");
}

}  // namespace vantry

namespace vantry {

// No clay still is bundled yet, so none is ever pending: each is known to be unavailable.
bool ClayStillStore::isSettled(const std::vector<QString> &) const {
  observed();
  return true;
}

}  // namespace vantry
