// The filter traffic inspector's state and actions: the 1.5-second poll of
// the daemon's enforced state, clearing its diagnostics, the app's network
// checks, switching the filter and copying the full report.
#pragma once

#include "FilterFullReport.h"
#include "NetworkFilterController.h"

#include "platform/core/Async.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class FilterTrafficInspectorModel : public platform::ObservableObject {
 public:
  explicit FilterTrafficInspectorModel(NetworkFilterController &controller);
  ~FilterTrafficInspectorModel() override;

  platform::Published<std::optional<FilterDiagSnapshot>> snapshot{this};
  platform::Published<std::optional<QString>> ipcError{this};
  platform::Published<std::vector<NetworkFilterController::NetCheck>> checks{this};
  platform::Published<bool> checksRunning{this, false};
  platform::Published<bool> polling{this, true};
  platform::Published<bool> justCopied{this, false};

  // Fixed when the app is built; tests set their own.
  QString buildStamp;

  NetworkFilterController &controller() const { return controller_; }
  // Appearing starts the poll and the checks; disappearing stops the poll.
  void appear();
  void disappear();
  void startPolling();
  void togglePolling();
  int pollsSent() const { return pollsSent_; }
  void clearDiagnostics();
  void runChecks();
  void toggleFilter();
  // What "Copy full report" puts on the pasteboard now.
  FilterFullReportState reportState() const;
  void copyFullReport();
  void setPollPauseForTesting(std::chrono::milliseconds pause) { pollPause_ = pause; }

 private:
  QCoro::Task<> pollLoop(platform::CancellationToken token);
  QCoro::Task<> clearTask();
  QCoro::Task<> checksTask();
  QCoro::Task<> toggleTask();
  void stopPolling();

  NetworkFilterController &controller_;
  std::optional<platform::CancellationToken> pollToken_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::chrono::milliseconds pollPause_{1500};
  int pollsSent_ = 0;
};

}  // namespace vantry
