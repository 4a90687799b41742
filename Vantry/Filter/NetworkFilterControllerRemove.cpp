#include "NetworkFilterController.h"

#include "platform/core/Log.h"

namespace vantry {

QCoro::Task<> NetworkFilterController::remove() {
  // Removing the filter's configuration comes with filter control.
  platform::notBuiltYet("NetworkFilterController::remove");
  co_return;
}

}  // namespace vantry
