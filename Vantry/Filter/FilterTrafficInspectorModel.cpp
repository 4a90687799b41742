/*
 * Holds the observable state behind a traffic inspector and runs its actions as detached
 * coroutines on a filter controller that it borrows by reference. Polling is governed by a
 * cancellation token that is replaced at each start, while the check, clear and toggle actions run
 * once per call. Because the model can be destroyed while a reply is pending, the coroutines copy
 * a shared alive flag before they first suspend and test it before they touch members again.
 */
#include "FilterTrafficInspectorModel.h"

#include "FilterDiagnosticsReport.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterProviderMessage.h"

#include "platform/system/Pasteboard.h"

#include <QTimer>

namespace vantry {

FilterTrafficInspectorModel::FilterTrafficInspectorModel(NetworkFilterController &controller)
    : buildStamp(appBuildStamp()), controller_(controller) {}

// Suspended coroutines and the pending copy timer share ownership of the flag, so it outlives the
// model and tells them to leave its members alone.
FilterTrafficInspectorModel::~FilterTrafficInspectorModel() {
  *alive_ = false;
  stopPolling();
}

void FilterTrafficInspectorModel::appear() {
  startPolling();
  runChecks();
}

void FilterTrafficInspectorModel::disappear() { stopPolling(); }

void FilterTrafficInspectorModel::stopPolling() {
  if (pollToken_) pollToken_->cancel();
  pollToken_.reset();
}

void FilterTrafficInspectorModel::startPolling() {
  // Ends the previous loop first, so that appearing twice does not leave two loops polling side by
  // side.
  stopPolling();
  polling.set(true);
  pollToken_ = platform::CancellationToken();
  platform::detach(pollLoop(*pollToken_));
}

void FilterTrafficInspectorModel::togglePolling() {
  polling.set(!polling.get());
  if (polling.get())
    startPolling();
  else
    stopPolling();
}

// The token comes in by value, so a loop goes on watching its own token after a restart has
// replaced pollToken_.
QCoro::Task<> FilterTrafficInspectorModel::pollLoop(platform::CancellationToken token) {
  const std::shared_ptr<bool> alive = alive_;
  while (!token.isCancelled()) {
    ++pollsSent_;
    // The controller's reply time-out ends a request the daemon never answers,
    // so a silent daemon costs one poll, not the rest of them.
    const FilterProviderMessage enforced{.command = FilterProviderCommand::getEnforcedState};
    const std::optional<FilterDiagSnapshot> reply = co_await controller_.sendProviderMessage(enforced);
    if (!*alive) co_return;
    // A missing reply clears the old snapshot, so stale data does not stay on show. Silence counts
    // as an error only while the filter is on.
    snapshot.set(reply);
    if (reply || controller_.runState.get() != FilterRunState::on)
      ipcError.set(std::nullopt);
    else
      ipcError.set(QStringLiteral("sendProviderMessage returned no data (session up, provider silent)"));
    if (token.isCancelled()) co_return;
    // If the model dies during this pause, its destructor has cancelled the token, and the loop
    // condition ends the coroutine without reading a member.
    co_await platform::sleepFor(pollPause_, token);
  }
}

QCoro::Task<> FilterTrafficInspectorModel::clearTask() {
  const std::shared_ptr<bool> alive = alive_;
  const FilterProviderMessage clear{.command = FilterProviderCommand::clearDiag};
  const std::optional<FilterDiagSnapshot> reply = co_await controller_.sendProviderMessage(clear);
  if (*alive) snapshot.set(reply);
}

void FilterTrafficInspectorModel::clearDiagnostics() { platform::detach(clearTask()); }

QCoro::Task<> FilterTrafficInspectorModel::checksTask() {
  const std::shared_ptr<bool> alive = alive_;
  const std::vector<NetworkFilterController::NetCheck> result = co_await controller_.runNetworkChecks();
  if (!*alive) co_return;
  checks.set(result);
  checksRunning.set(false);
}

void FilterTrafficInspectorModel::runChecks() {
  // The published flag doubles as a lock: checksTask clears it once the results are in, and calls
  // made before that are dropped, not queued.
  if (checksRunning.get()) return;
  checksRunning.set(true);
  platform::detach(checksTask());
}

QCoro::Task<> FilterTrafficInspectorModel::toggleTask() {
  const std::shared_ptr<bool> alive = alive_;
  if (controller_.runState.get() == FilterRunState::on)
    co_await controller_.disable();
  else
    co_await controller_.enable(loadFilterBlockSet(filterAppGroupDefaults()));
  if (*alive) runChecks();
}

void FilterTrafficInspectorModel::toggleFilter() { platform::detach(toggleTask()); }

FilterFullReportState FilterTrafficInspectorModel::reportState() const {
  FilterFullReportState s;
  s.runState = controller_.runState.get();
  s.statusRows = controller_.statusRows();
  s.lastError = controller_.lastError.get();
  s.checks = checks.get();
  s.snapshot = snapshot.get();
  s.ipcError = ipcError.get();
  s.now = platform::Clock::now();
  s.buildStamp = buildStamp;
  return s;
}

void FilterTrafficInspectorModel::copyFullReport() {
  platform::Pasteboard::clearContents();
  if (!platform::Pasteboard::setString(fullReportText(reportState()))) return;
  justCopied.set(true);
  const std::shared_ptr<bool> alive = alive_;
  QTimer::singleShot(2000, [this, alive] {
    if (*alive) justCopied.set(false);
  });
}

}  // namespace vantry
