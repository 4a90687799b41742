/*
 * Keeps the saved block set and the daemon's last reply side by side and pushes the saved lists
 * again when the two differ. A detached loop runs refresh, which publishes its results through the
 * observable fields, and live and inSync are worked out from those. Coroutines can outlive the
 * model, so each holds its own copy of the alive_ flag and checks it after an await before it
 * touches a member.
 */
#include "FilterEnforcedStateModel.h"

#include "FilterDiagnosticsReport.h"
#include "FilterListSync.h"
#include "FilterSiteCheck.h"

#include "FilterAppGroupStore.h"

#include "platform/system/Pasteboard.h"

namespace vantry {

FilterEnforcedStateModel::FilterEnforcedStateModel(NetworkFilterController &controller) : controller_(controller) {
  // Loaded here so that the saved set is already present before the first refresh.
  savedConfig.set(loadFilterBlockSet(filterAppGroupDefaults()));
}

// The flag is cleared before the waits are cancelled, so a coroutine woken by the cancelling finds
// the model gone and leaves its members alone.
FilterEnforcedStateModel::~FilterEnforcedStateModel() {
  *alive_ = false;
  stopPolling();
  copiedWait_.cancel();
}

void FilterEnforcedStateModel::setTimingForTesting(std::chrono::milliseconds pollPause,
                                                   std::chrono::milliseconds copiedFor) {
  pollPause_ = pollPause;
  copiedFor_ = copiedFor;
}

void FilterEnforcedStateModel::endCopiedForTesting() {
  copiedWait_.cancel();
  // The token is replaced because a cancelled one would cut short later "Copied" waits as well.
  copiedWait_ = platform::CancellationToken();
}

bool FilterEnforcedStateModel::filterOn() const { return controller_.runState.get() == FilterRunState::on; }

std::optional<FilterDiagSnapshot> FilterEnforcedStateModel::live() const {
  return liveSnapshot(filterOn(), snapshot.get());
}

std::optional<bool> FilterEnforcedStateModel::inSync() const { return enforcedListsMatch(savedConfig.get(), live()); }

QCoro::Task<> FilterEnforcedStateModel::refresh() {
  const std::shared_ptr<bool> alive = alive_;
  // Lowers the count on whichever path refresh leaves by, and does nothing if the model died
  // during an await.
  struct Running {
    FilterEnforcedStateModel *model;
    std::shared_ptr<bool> alive;
    ~Running() {
      if (*alive) --model->running_;
    }
  };
  ++running_;
  const Running running{this, alive};
  // Read once before the first await, so the comparison, the push and the published value all
  // concern the same set.
  const FilterBlockSet saved = loadFilterBlockSet(filterAppGroupDefaults());
  if (!filterOn()) {
    snapshot.set(std::nullopt);
    didAttempt.set(true);
    savedConfig.set(saved);
    co_return;
  }
  FilterProviderMessage ask;
  ask.command = FilterProviderCommand::getEnforcedState;
  std::optional<FilterDiagSnapshot> reply = co_await controller_.sendProviderMessage(ask);
  if (!*alive) co_return;
  const std::optional<bool> match = enforcedListsMatch(saved, reply);
  // An empty match, meaning no reply or a reply without lists, is not equal to false and so causes
  // no push.
  if (match == false) {
    // The controller drops a push of the same lists within 15 s of the last.
    co_await controller_.applyLive(saved, false);
    if (!*alive) co_return;
    std::optional<FilterDiagSnapshot> again = co_await controller_.sendProviderMessage(ask);
    if (!*alive) co_return;
    reply = std::move(again);
  }
  didAttempt.set(true);
  savedConfig.set(saved);
  // With no reply the previous snapshot stays. After a push, reply holds the second answer, even
  // an empty one.
  if (reply) snapshot.set(reply);
}

void FilterEnforcedStateModel::startPolling() {
  // Ends an earlier loop first, so calling this twice leaves one loop going.
  stopPolling();
  pollToken_ = platform::CancellationToken();
  platform::detach(pollLoop(*pollToken_));
}

void FilterEnforcedStateModel::stopPolling() {
  if (pollToken_) pollToken_->cancel();
  pollToken_.reset();
}

QCoro::Task<> FilterEnforcedStateModel::pollLoop(platform::CancellationToken token) {
  const std::shared_ptr<bool> alive = alive_;
  // Only the loop's own copy of the token is read here, since the model may have gone during the
  // sleep.
  while (!token.isCancelled()) {
    co_await refresh();
    if (!*alive) co_return;
    co_await platform::sleepFor(pollPause_, token);
  }
}

void FilterEnforcedStateModel::copyDiagnostics() {
  if (gatheringDiagnostics.get()) return;
  gatheringDiagnostics.set(true);
  platform::detach(gatherAndCopy());
}

QCoro::Task<> FilterEnforcedStateModel::gatherAndCopy() {
  // Finishes and copies even when the page has closed; only the page's values need it alive.
  const std::shared_ptr<bool> alive = alive_;
  std::vector<QString> noTrailer;
  const QString text = co_await diagnosticsReport(controller_, std::move(noTrailer));
  platform::Pasteboard::clearContents();
  const bool took = platform::Pasteboard::setString(text);
  if (!*alive) co_return;
  // Cleared before the pasteboard result is looked at, so a failed copy doesn't block the next
  // one.
  gatheringDiagnostics.set(false);
  if (!took) co_return;
  const int lines = int(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
  copiedDiagnosticLines.set(lines);
  co_await platform::sleepFor(copiedFor_, copiedWait_);
  if (*alive) copiedDiagnosticLines.set(std::nullopt);
}

void FilterEnforcedStateModel::copyCatchingUpReport() {
  const std::vector<QString> lines = listSyncDiagnosticsSection(savedConfig.get(), live(), true);
  QStringList joined(lines.begin(), lines.end());
  platform::Pasteboard::clearContents();
  if (!platform::Pasteboard::setString(joined.join(QLatin1Char('\n')))) return;
  copiedCatchingUp.set(true);
  platform::detach(clearCatchingUpLater());
}

QCoro::Task<> FilterEnforcedStateModel::clearCatchingUpLater() {
  const std::shared_ptr<bool> alive = alive_;
  co_await platform::sleepFor(copiedFor_, copiedWait_);
  if (*alive) copiedCatchingUp.set(false);
}

}  // namespace vantry
