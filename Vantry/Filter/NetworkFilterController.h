// The filter controller. So far only what sign-out calls exists.
#pragma once

#include "filter-model/src/FilterRunState.h"

#include "platform/core/Observable.h"

#include <QCoroTask>

namespace vantry {

class NetworkFilterController : public platform::ObservableObject {
 public:
  static NetworkFilterController &shared();

  // The filter's run state; not installed until the first refresh says otherwise.
  platform::Published<FilterRunState> runState{this, FilterRunState::notInstalled};

  // Empties the saved lists (keeping the adult and VPN flags) and forgets the
  // configuration's owner.
  void clearSavedLists();
  // The bootstrap: attendance sampling, state refresh, the update switch, liveness,
  // configuration sync with the account and the uptime evidence flush.
  QCoro::Task<> start();
  // Turns the filter off.
  QCoro::Task<> disable();
  // Removes the filter's configuration from the system, disabling the filter
  // when that fails.
  QCoro::Task<> remove();

 private:
  NetworkFilterController() = default;
};

}  // namespace vantry
