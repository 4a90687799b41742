#include "AccountAssets.h"

#include <QtGlobal>
#include <mutex>

// Outside any namespace, as Qt's resource initialiser must be.
static void initAccountAssetsResource() { Q_INIT_RESOURCE(AccountAssets); }

namespace vantry {

void ensureAccountAssets() {
  static std::once_flag once;
  std::call_once(once, [] { initAccountAssetsResource(); });
}

}  // namespace vantry
