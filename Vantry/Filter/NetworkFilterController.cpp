#include "NetworkFilterController.h"

#include "platform/core/Log.h"

namespace vantry {

NetworkFilterController &NetworkFilterController::shared() {
  static NetworkFilterController *controller = new NetworkFilterController();
  return *controller;
}

void NetworkFilterController::clearSavedLists() {
  platform::notBuiltYet("NetworkFilterController::clearSavedLists");
}

// The filter control issue builds the bootstrap.
QCoro::Task<> NetworkFilterController::start() {
  platform::notBuiltYet("NetworkFilterController::start");
  co_return;
}

QCoro::Task<> NetworkFilterController::disable() {
  platform::notBuiltYet("NetworkFilterController::disable");
  co_return;
}

}  // namespace vantry
