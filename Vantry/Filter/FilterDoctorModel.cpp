/*
 * Drives the doctor page: it polls the provider, runs DNS probes and assembles the report,
 * publishing each result through observable fields. appear refreshes the outside services and then
 * starts pollLoop, whose replies feed findings. Probe results reach their rows through applyProbe,
 * matched by domain. Coroutines can outlive the model, so those that touch its fields after a wait
 * hold a copy of alive_ and test it first. A cancellation token stops the poll, and a counter
 * tells a current appearance from an outdated one.
 */
#include "FilterDoctorModel.h"

#include "BrowserGuardService.h"
#include "FilterDiagnosticsReport.h"
#include "FilterRouteProbe.h"
#include "FilterUptimeService.h"
#include "FirstResult.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDomainRules.h"
#include "filter-model/src/FilterProviderMessage.h"

#include "platform/system/Pasteboard.h"

#include <algorithm>

namespace vantry {

// Only a reference is kept, so the controller must outlive the model.
FilterDoctorModel::FilterDoctorModel(NetworkFilterController &controller) : controller_(controller) {}

// The flag drops before the poll is cancelled, so a coroutine that resumes from here on finds it
// false and leaves the fields alone.
FilterDoctorModel::~FilterDoctorModel() {
  *alive_ = false;
  stopPolling();
}

void FilterDoctorModel::setTimingForTesting(std::chrono::milliseconds pollPause, double probeTimeout) {
  pollPause_ = pollPause;
  probeTimeout_ = probeTimeout;
}

// Takes the current time on each call, so a beacon can turn stale between two calls with no
// published value changing.
std::vector<FilterDoctorFinding> FilterDoctorModel::findings() const {
  FilterDoctorState state;
  state.runState = controller_.runState.get();
  state.lastError = controller_.lastError.get();
  state.liveness = controller_.tunnelLiveness.get();
  state.snapshot = snapshot.get();
  state.providerUnreachable = providerUnreachable.get();
  return doctorFindings(state, platform::Clock::now());
}

QCoro::Task<> FilterDoctorModel::appear() {
  const std::shared_ptr<bool> alive = alive_;
  const int appearance = ++appearance_;
  co_await controller_.refresh();
  if (!*alive) co_return;
  co_await FilterUptimeService::shared().refreshDeviceStatuses();
  if (!*alive) co_return;
  BrowserGuardService::shared().start();
  // If the page opens (1) and closes (2) during the waits above, 1 no longer equals 2 and no poll
  // starts for a hidden page.
  if (appearance == appearance_) startPolling();
}

void FilterDoctorModel::disappear() {
  ++appearance_;
  stopPolling();
}

void FilterDoctorModel::unenroll(const std::optional<FilterDeviceStatus> &device) {
  // The copy must come before the reset: unenrollSelectedDevice passes the published value itself,
  // which the next line clears.
  const std::optional<FilterDeviceStatus> chosen = device;
  deviceToUnenroll.set(std::nullopt);
  // A failure shows through the service's error under "Uptime events".
  if (!chosen) return;
  // The lambda captures nothing and takes the id as a parameter. A coroutine's parameters live in
  // its frame, whereas captures would vanish with the temporary lambda.
  platform::detach([](QString deviceId) -> QCoro::Task<> {
    co_await FilterUptimeService::shared().deleteDeviceEvents(std::move(deviceId));
  }(chosen->deviceId));
}

void FilterDoctorModel::startPolling() {
  stopPolling();
  pollToken_ = platform::CancellationToken();
  platform::detach(pollLoop(*pollToken_));
}

void FilterDoctorModel::stopPolling() {
  if (pollToken_) pollToken_->cancel();
  pollToken_.reset();
}

// The token is taken by value, so the loop can still test it after the model is gone.
QCoro::Task<> FilterDoctorModel::pollLoop(platform::CancellationToken token) {
  const std::shared_ptr<bool> alive = alive_;
  while (!token.isCancelled()) {
    controller_.checkTunnelLiveness();
    ++pollsSent_;
    const FilterProviderMessage diag{};
    const std::optional<FilterDiagSnapshot> reply = co_await controller_.sendProviderMessage(diag);
    // The wait may outlast the model or this loop. A reply that arrives after a stop or a restart
    // is dropped, so it can't overwrite what a newer loop has published.
    if (!*alive || token.isCancelled()) co_return;
    if (reply) {
      snapshot.set(reply);
      providerUnreachable.set(false);
    } else {
      // Silence counts as unreachable only while the run state is on; a filter that is off isn't
      // expected to answer.
      providerUnreachable.set(controller_.runState.get() == FilterRunState::on);
    }
    // No alive_ test is needed after the pause, because the destructor cancels the token too and
    // the loop condition checks that first.
    co_await platform::sleepFor(pollPause_, token);
  }
}

void FilterDoctorModel::applyProbe(const FilterTimedProbe &result) {
  std::vector<FilterDNSProbe> rows = probes.get();
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const FilterDNSProbe &p) { return p.domain == result.domain; });
  // The rows may have been replaced while the lookup ran; a result whose row is gone is dropped.
  if (it == rows.end()) return;
  it->outcome = result.outcome;
  it->ms = result.ms;
  probes.set(rows);
}

QCoro::Task<> FilterDoctorModel::probeInto(QString name) {
  const std::shared_ptr<bool> alive = alive_;
  const FilterTimedProbe result = co_await probeDomain(name, probeTimeout_);
  if (*alive) applyProbe(result);
}

QCoro::Task<> FilterDoctorModel::runSelfTest() {
  const std::shared_ptr<bool> alive = alive_;
  probing.set(true);
  const FilterBlockSet blockSet = loadFilterBlockSet(filterAppGroupDefaults());
  std::vector<FilterDNSProbe> rows;
  for (const QString &name : selfTestDomains(blockSet))
    rows.push_back({name, dnsProbeExpectation(name, blockSet), {}, 0});
  // Rows are published before any lookup starts, with the default outcome running, so they show
  // "…" and applyProbe has something to match.
  probes.set(rows);
  // All at once; each row takes its result as it comes.
  auto left = std::make_shared<int>(int(rows.size()));
  auto done = std::make_shared<FirstResult<bool>>();
  // With no rows no probe would ever finish the wait below, so it is finished here.
  if (rows.empty()) done->finish(true);
  for (const FilterDNSProbe &row : rows)
    platform::detach([](FilterDoctorModel *self, std::shared_ptr<bool> alive, QString name, double timeout,
                        std::shared_ptr<int> left, std::shared_ptr<FirstResult<bool>> done) -> QCoro::Task<> {
      const FilterTimedProbe result = co_await probeDomain(name, timeout);
      if (*alive) self->applyProbe(result);
      // The count drops even when the model is gone, so the waiting coroutine can still end. With
      // three rows it goes 3, 2, 1, 0, and the last probe finishes the wait.
      if (--*left == 0) done->finish(true);
    }(this, alive, row.domain, probeTimeout_, left, done));
  FirstResult<bool>::Awaiter all{done};
  co_await all;
  if (*alive) probing.set(false);
}

void FilterDoctorModel::probeCustomDomain() {
  const QString name = normalizeFilterDomain(customDomain.get());
  if (name.isEmpty()) return;
  customDomain.set(QString());
  std::vector<FilterDNSProbe> rows = probes.get();
  // An earlier row for the same name goes first, which keeps one row per domain; applyProbe
  // updates only the first match.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const FilterDNSProbe &p) { return p.domain == name; }), rows.end());
  rows.insert(rows.begin(), {name, dnsProbeExpectation(name, loadFilterBlockSet(filterAppGroupDefaults())), {}, 0});
  probes.set(rows);
  platform::detach(probeInto(name));
}

QCoro::Task<> FilterDoctorModel::restartTunnel() {
  co_await controller_.disable();
  // The saved block set is read after the stop has completed, so changes saved in the meantime are
  // included.
  co_await controller_.enable(loadFilterBlockSet(filterAppGroupDefaults()));
}

std::vector<QString> FilterDoctorModel::selfTestLines(const std::vector<FilterDNSProbe> &probes) {
  std::vector<QString> lines;
  // The number is filled into the literal alone, before the joins, so a percent sign in a domain
  // is never taken for a placeholder. A line reads "example.com: NXDOMAIN (blocked) in 12ms
  // (expected NXDOMAIN (in block list))".
  for (const FilterDNSProbe &p : probes)
    lines.push_back(p.domain + QStringLiteral(": ") + p.outcome.displayText() + QStringLiteral(" in %1ms (expected ").arg(p.ms) +
                    p.expectation + u')');
  return lines;
}

std::vector<QString> FilterDoctorModel::triageLines(const std::vector<FilterDoctorFinding> &findings) {
  // The heading is there even when there are no findings.
  std::vector<QString> lines{QStringLiteral("TRIAGE")};
  for (const FilterDoctorFinding &f : findings)
    lines.push_back(QStringLiteral("  [") + severityName(f.severity) + QStringLiteral("] ") + f.title + QStringLiteral(": ") + f.detail);
  return lines;
}

QCoro::Task<> FilterDoctorModel::copyFullReport() {
  const std::shared_ptr<bool> alive = alive_;
  const std::vector<QString> reachability = co_await FilterRouteProbe::reachabilityLines(controller_, snapshot.get());
  if (!*alive) co_return;
  // Everything but the reachability lines is read here, after the wait and without another one in
  // between, so sources, snapshot, probes and findings belong to the same moment.
  const QString text = buildDiagnosticsReport(currentDiagnosticsSources(controller_), snapshot.get(),
                                              selfTestLines(probes.get()), reachability, triageLines(findings()));
  platform::Pasteboard::clearContents();
  // A failed write ends here, so copied never claims a success that didn't happen.
  if (!platform::Pasteboard::setString(text)) co_return;
  copied.set(true);
  co_await platform::sleepFor(std::chrono::seconds(2));
  if (*alive) copied.set(false);
}

}  // namespace vantry
