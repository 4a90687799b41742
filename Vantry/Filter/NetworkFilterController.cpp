/*
 * Keeps the filter's run state in step with the platform service and acts on its changes. A
 * refresh loads the stored configuration into installed_ and enabled_; updateRunState combines
 * these flags with the service's live status, publishes the result and passes the old and new
 * states on, so that a real start or stop updates the filter-off alert and sends an uptime event.
 * Status signals take the same path, but are ignored while installed_ is false. Catalog changes
 * and a block set held back until the filter is on are applied to the running daemon.
 */
#include "NetworkFilterController.h"

#include "FilterControlClient.h"
#include "FilterOffAlert.h"
#include "FilterStatusRealtime.h"
#include "FilterUptimeService.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterCatalogSync.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPowerEvidence.h"
#include "filter-model/src/FilterUptimeEvent.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/system/FilterService.h"

#include <QCoreApplication>
#include <QUuid>

namespace vantry {

// The instance is never deleted, so callbacks and detached tasks that hold its pointer stay valid
// until the process ends.
NetworkFilterController &NetworkFilterController::shared() {
  static NetworkFilterController *controller = new NetworkFilterController();
  return *controller;
}

NetworkFilterController::NetworkFilterController() {
  loadAttendanceTally();
  followCatalogUpdates();
}

void NetworkFilterController::followCatalogUpdates() {
  FilterStatusRealtime &hub = FilterStatusRealtime::shared();
  // Both the constructor and start() come here, so a hub already followed is not subscribed to
  // twice; a replaced hub has another core and gets its own subscription.
  if (catalogHub_.lock() == hub.observableCore()) return;
  catalogHub_ = hub.observableCore();
  lastCatalogSeq_ = hub.catalogSeq.get();
  // The listener goes with the hub; the controller lives as long as the process.
  hub.subscribe([this, &hub] {
    const qint64 seq = hub.catalogSeq.get();
    // The hub may notify without a new catalog number. With 4 stored, a call that reads 4 does
    // nothing, while one that reads 5 stores it and forces a refresh.
    if (seq == lastCatalogSeq_) return;
    lastCatalogSeq_ = seq;
    platform::detach(refreshCatalog(true));
  });
}
NetworkFilterController::~NetworkFilterController() = default;

platform::FilterService &NetworkFilterController::service() {
  if (!service_) setService(platform::FilterService::system());
  return *service_;
}

void NetworkFilterController::setService(std::unique_ptr<platform::FilterService> service) {
  service_ = std::move(service);
  // The client was built from the previous service's socket path and daemon uid, so it is dropped
  // and client() builds another on next use.
  client_.reset();
  // The daemon's state drives the run state as it changes, never by polling.
  QObject::connect(service_.get(), &platform::FilterService::statusChanged, service_.get(), [this] {
    if (!installed_) return;
    updateRunState();
    // A set waiting for the daemon goes out as soon as a status change brings the filter on; the
    // run state must be updated first for this test to see it.
    if (pendingBlockSet_ && runState.get() == FilterRunState::on) platform::detach(applyPendingBlockSet());
  });
}

void NetworkFilterController::setReplyTimeout(std::chrono::milliseconds timeout) {
  // Stored as well as passed on, because the client may not exist yet or may be rebuilt later.
  replyTimeout_ = timeout;
  if (client_) client_->setReplyTimeout(timeout);
}

FilterControlClient &NetworkFilterController::client() {
  if (!client_) {
    client_ = std::make_unique<FilterControlClient>(service().paths().controlSocket, service().paths().daemonUid);
    client_->setReplyTimeout(replyTimeout_);
  }
  return *client_;
}

void NetworkFilterController::resetForTesting() {
  // A task queued by the test before must not write into the next test's home.
  drainEncodingQueueForTesting();
  service_.reset();
  client_.reset();
  installed_ = enabled_ = preferencesUnreadable_ = sawConnectedSinceEnable_ = false;
  cloudSyncInFlight_ = pulledOwnDayRows_ = blackoutCheckInFlight_ = false;
  attendanceSamplesSinceSync_ = 0;
  attendanceTimerStarted_ = false;
  appAttendedTally_.clear();
  // Raised rather than zeroed, so a number copied before the reset no longer matches.
  ++generation_;
  tunnelLiveness.set(std::nullopt);
  lastLiveEnforcementSignature_.reset();
  lastLiveEnforcementAt_.reset();
  pendingBlockSet_.reset();
  queuedPush_.reset();
  setFilterServiceInstallCommandForTesting({});
  runState.set(FilterRunState::notInstalled);
  lastError.set(std::nullopt);
  setUpForEarlierAccount.set(false);
  earlierAccountsFilterRuns.set(false);
  isRecording.set(false);
  liveCaptured.set({});
  liveRecordCount.set(0);
  liveCaptureDropped.set(0);
  liveProviderAnswering.set(false);
  liveProviderPackets.set(0);
}

QCoro::Task<> NetworkFilterController::applyPendingBlockSet() {
  // Handed over live (the daemon enforces it at once) and kept for its next start.
  FilterBlockSet set = std::move(*pendingBlockSet_);
  // Emptied before the await, so another status change in the meantime does not send the same set
  // again, and a set queued during the wait is not wiped afterwards. The caller must have checked
  // that a set is pending.
  pendingBlockSet_.reset();
  co_await applyLive(std::move(set), true);
}

// ---- Start-up and state.

QCoro::Task<> NetworkFilterController::start() {
  // The order matters: refresh() settles the run state that the attestation and the stopped report
  // read afterwards. Each awaited step ends before the next begins, while the watchdog is detached
  // so that start() can finish without it.
  followCatalogUpdates();
  startAttendanceSampling();
  sampleAttendance();
  co_await refresh();
  checkTunnelLiveness();
  co_await landDuePendingEdits();
  co_await syncCloudConfig();
  co_await FilterUptimeService::shared().flushAndAttest(runState.get() == FilterRunState::on);
  co_await reportStoppedIfOff();
  co_await syncTrafficBlocks(true);
  platform::detach(runBlackoutWatchdog());
}

QCoro::Task<> NetworkFilterController::refresh() {
  platform::detach(refreshCatalog(false));
  std::optional<platform::FilterServiceConfig> config;
  QString error;
  // A failed load leaves the flags and run state as they were. preferencesUnreadable_ then keeps
  // reportStoppedIfOff() from reporting a state that could not be read.
  if (!service().load(&config, &error)) {
    lastError.set(QStringLiteral("Failed to load filter configuration: ") + error);
    preferencesUnreadable_ = true;
    co_return;
  }
  preferencesUnreadable_ = false;
  // The flags an earlier account of this uid left are not this account's: the
  // daemon refuses it, so the page says so as it opens, with how to set the
  // filter up again, rather than waiting on a daemon that never answers.
  const QString advice = earlierOwnerAdvice();
  setUpForEarlierAccount.setIfChanged(!advice.isEmpty());
  if (!advice.isEmpty()) {
    // With both flags down the run state becomes notInstalled, whatever the service's status, and
    // that change records no stop event.
    installed_ = enabled_ = false;
    lastError.set(advice);
    updateRunState();
    co_return;
  }
  installed_ = config.has_value();
  enabled_ = config && config->enabled;
  updateRunState();
}

// The configuration outranks the status: a connected service with a disabled configuration still
// gives disabled. Reasserting counts as on, so a brief reconnection is not seen as a stop, and any
// status not listed gives disabled.
FilterRunState NetworkFilterController::deriveRunState(const std::optional<platform::FilterServiceConfig> &config,
                                                       platform::FilterServiceStatus status) {
  using S = platform::FilterServiceStatus;
  if (!config) return FilterRunState::notInstalled;
  if (!config->enabled) return FilterRunState::disabled;
  switch (status) {
    case S::connecting: return FilterRunState::connecting;
    case S::connected:
    case S::reasserting: return FilterRunState::on;
    case S::disconnecting: return FilterRunState::disconnecting;
    default: return FilterRunState::disabled;
  }
}

void NetworkFilterController::updateRunState() {
  const FilterRunState previous = runState.get();
  std::optional<platform::FilterServiceConfig> config;
  // Rebuilt from the flags of the last refresh rather than loaded again, so a status signal costs
  // no read of the preferences.
  if (installed_) config = platform::FilterServiceConfig{enabled_, enabled_};
  const platform::FilterServiceStatus status = service().status();
  if (config && config->enabled && status == platform::FilterServiceStatus::connected) sawConnectedSinceEnable_ = true;
  // The run state says notInstalled in this case, so this separate value tells whether the service
  // is nevertheless running.
  earlierAccountsFilterRuns.setIfChanged(setUpForEarlierAccount.get() &&
                                         (status == platform::FilterServiceStatus::connected ||
                                          status == platform::FilterServiceStatus::reasserting));
  const FilterRunState next = deriveRunState(config, status);
  runState.set(next);
  // The previous state was read before the set above; taken after it, both would be equal and no
  // transition would ever be recorded.
  recordRunStateTransition(previous, next);
}

QString NetworkFilterController::vpnStatusDisplayName(int status) {
  switch (status) {
    case 0: return QStringLiteral("INVALID — config broken/removed");
    case 1: return QStringLiteral("disconnected");
    case 2: return QStringLiteral("connecting");
    case 3: return QStringLiteral("connected");
    case 4: return QStringLiteral("reasserting");
    case 5: return QStringLiteral("disconnecting");
    default: return QStringLiteral("unknown(%1)").arg(status);
  }
}

QCoro::Task<> NetworkFilterController::refreshCatalog(bool force) {
  // One result per statement: GCC 12 frees a co_await's temporaries early inside a larger expression.
  const bool changed = co_await FilterCatalogSync::refresh(force);
  // An unchanged catalog ends here, so nothing is published or sent to the daemon. Otherwise the
  // block set is read again from the store after the refresh.
  if (!changed) co_return;
  publishChange();
  co_await applyLive(loadFilterBlockSet(filterAppGroupDefaults()), true);
}

QCoro::Task<> NetworkFilterController::landDuePendingEdits() {
  FilterBlockSet set = loadFilterBlockSet(filterAppGroupDefaults());
  // The set is saved only when landDueEdits() returns true, so a start with nothing due writes
  // nothing.
  if (set.landDueEdits(platform::Clock::now())) co_await saveBlockSet(std::move(set));
}

// Reports true for a filter that is not installed and false for one switched off. When the
// configuration is enabled but the service is down, the run state is also disabled, yet nothing is
// reported: the user did not turn it off.
QCoro::Task<> NetworkFilterController::reportStoppedIfOff() {
  if (preferencesUnreadable_) co_return;
  if (runState.get() == FilterRunState::notInstalled) {
    co_await FilterUptimeService::shared().reportFilterState(true);
  } else if (runState.get() == FilterRunState::disabled && (!installed_ || !enabled_)) {
    co_await FilterUptimeService::shared().reportFilterState(false);
  }
}

// ---- Stops and starts for the account.

namespace {

// The flush is awaited first, so the new event goes up after it. The event is taken by value
// because this task outlives the caller's copy.
QCoro::Task<> flushThenUpload(FilterUptimeEvent event, bool attest) {
  co_await FilterUptimeService::shared().flushAndAttest(attest);
  co_await FilterUptimeService::shared().uploadEvent(event);
}

}  // namespace

FilterUptimeEvent NetworkFilterController::uptimeEvent(FilterEventKind kind, std::optional<FilterStopReason> reason) {
  FilterUptimeEvent event;
  event.id = QUuid::createUuid();
  event.deviceId = FilterDeviceID::current();
  // Peers read this platform text.
  event.platform = QStringLiteral("macos");
  event.kind = kind;
  event.stopReason = reason;
  // The time is taken at the transition, not when the upload gets through.
  event.clientAt = platform::Clock::now();
  return event;
}

void NetworkFilterController::recordRunStateTransition(FilterRunState from, FilterRunState to) {
  if (from == to) return;
  FilterEventKind kind;
  std::optional<FilterStopReason> reason;
  if (to == FilterRunState::disabled) {
    // A stop counts only when a filter that was on, or on its way down, ends with its
    // configuration disabled. On, disconnecting, disabled with enabled_ false gives one
    // tunnelStopped, at the last step; connecting to disabled gives none, nor does a daemon that
    // drops while enabled_ is still true.
    if ((from != FilterRunState::on && from != FilterRunState::disconnecting) || !installed_ || enabled_) return;
    const std::optional<bool> shuttingDown = FilterPowerEvidence::Snapshot::capture().shuttingDown;
    // Unknown shutdown evidence counts as the user's own stop, so the alert is posted; only a
    // confirmed shutdown suppresses it.
    reason = shuttingDown.value_or(false) ? FilterStopReason::systemReboot : FilterStopReason::userDisabled;
    platform::logInfo(QStringLiteral("[VTYFilter] update evidence: App stop: shutdown=%1 resolved=%2")
                          .arg(shuttingDown ? (*shuttingDown ? QStringLiteral("true") : QStringLiteral("false"))
                                            : QStringLiteral("unknown"),
                               rawValue(*reason)));
    if (*reason == FilterStopReason::userDisabled)
      postFilterOffAlert(*reason, filterAppGroupDefaults(), platform::Clock::now());
    kind = FilterEventKind::tunnelStopped;
  } else if (to == FilterRunState::on) {
    clearFilterOffAlert(filterAppGroupDefaults());
    kind = FilterEventKind::tunnelStarted;
  } else {
    return;
  }
  // Detached so that the status handler never waits on the network. Only a start attests that the
  // filter is on.
  platform::detach(flushThenUpload(uptimeEvent(kind, reason), to == FilterRunState::on));
}

}  // namespace vantry
