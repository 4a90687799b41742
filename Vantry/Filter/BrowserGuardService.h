// Watches the browser extension's heartbeat and keeps the browser guard's report and history.
#pragma once

#include "platform/core/Observable.h"

namespace vantry {

class BrowserGuardService : public platform::ObservableObject {
 public:
  static BrowserGuardService &shared();
  static void resetSharedForTesting();

  // Installs the native-messaging host, refreshes once and starts the 5-second heartbeat poll.
  void start();
  // Rebuilds the report from the heartbeat, records and publishes it.
  void refresh();
};

}  // namespace vantry
