// The daemon answers a hand-over before it has loaded it (the load runs on its
// own queue). Tests that go on to query it wait until it reports the saved
// set's lists as the ones it enforces.
#pragma once

#include "Filter/FilterListSync.h"
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterProviderMessage.h"

#include <QCoroTask>
#include <QElapsedTimer>

namespace vantry_test {

// Each try is one round trip to the daemon; gives up after `timeoutMs`.
inline bool daemonEnforcesSavedSet(vantry::NetworkFilterController &controller, qint64 timeoutMs = 60000) {
  vantry::FilterProviderMessage ask;
  ask.command = vantry::FilterProviderCommand::getEnforcedState;
  QElapsedTimer elapsed;
  elapsed.start();
  do {
    const std::optional<vantry::FilterDiagSnapshot> live = QCoro::waitFor(controller.sendProviderMessage(ask));
    const vantry::FilterBlockSet saved = vantry::loadFilterBlockSet(vantry::filterAppGroupDefaults());
    if (vantry::enforcedListsMatch(saved, live) == true) return true;
  } while (elapsed.elapsed() < timeoutMs);
  return false;
}

}  // namespace vantry_test
