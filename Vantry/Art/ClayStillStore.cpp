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
