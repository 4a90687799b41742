// The state of "Filtering now": the daemon's last usable reply, the saved
// set as last read, and the poll that refreshes both while the page shows
// (at once, then 2.5 s after each refresh ends). Lists the daemon enforces
// that differ from the saved ones are pushed again, then asked once more.
#pragma once

#include "NetworkFilterController.h"

#include "platform/core/Async.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace vantry {

class FilterEnforcedStateModel : public platform::ObservableObject {
 public:
  explicit FilterEnforcedStateModel(NetworkFilterController &controller);
  ~FilterEnforcedStateModel() override;

  platform::Published<std::optional<FilterDiagSnapshot>> snapshot{this};
  platform::Published<bool> didAttempt{this, false};
  platform::Published<FilterBlockSet> savedConfig{this};
  platform::Published<bool> gatheringDiagnostics{this, false};
  platform::Published<std::optional<int>> copiedDiagnosticLines{this};
  platform::Published<bool> copiedCatchingUp{this, false};

  NetworkFilterController &controller() const { return controller_; }
  bool filterOn() const;
  std::optional<FilterDiagSnapshot> live() const;
  std::optional<bool> inSync() const;

  // One refresh: read the saved set, ask the daemon, push and ask again when the lists differ.
  QCoro::Task<> refresh();
  void startPolling();
  void stopPolling();
  // Refresh steps under way (the poll's and the Refresh button's).
  int refreshesRunning() const { return running_; }
  // Copies the diagnostics report; a tap while one is gathered is ignored.
  void copyDiagnostics();
  void copyCatchingUpReport();
  // Tests: the pause between polls (2.5 s) and how long "Copied" stays (6 s).
  void setTimingForTesting(std::chrono::milliseconds pollPause, std::chrono::milliseconds copiedFor);
  // Tests: ends the "Copied" states now, as their time running out would.
  void endCopiedForTesting();

 private:
  QCoro::Task<> pollLoop(platform::CancellationToken token);
  QCoro::Task<> gatherAndCopy();
  QCoro::Task<> clearCatchingUpLater();

  NetworkFilterController &controller_;
  std::optional<platform::CancellationToken> pollToken_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::chrono::milliseconds pollPause_{2500};
  std::chrono::milliseconds copiedFor_{6000};
  // Cancelled when the page's model goes, so no wait outlives it.
  platform::CancellationToken copiedWait_;
  int running_ = 0;
};

}  // namespace vantry
