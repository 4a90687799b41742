#include "HomePlaceStore.h"

#include "platform/core/Log.h"

namespace vantry {

HomePlaceStore &HomePlaceStore::shared() {
  static HomePlaceStore *store = new HomePlaceStore();
  return *store;
}

bool HomePlaceStore::hasHome(const QString &) {
  // Reads the user's home from the home place file once places are built.
  platform::notBuiltYet("HomePlaceStore::hasHome");
  return false;
}

}  // namespace vantry
