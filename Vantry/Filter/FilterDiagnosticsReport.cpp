/*
 * Builds the plain-text diagnostics report for the filter, along with the IP pin and browser guard
 * lines that it shares with other callers. diagnosticsReport() asks the provider for a snapshot,
 * runs the reachability probes, asks again, and has currentDiagnosticsSources() collect the app's
 * own state into one struct. buildDiagnosticsReport() then lays out the text from that struct and
 * the snapshot, reading only the catalog and built-in tables besides. A missing snapshot, beacon
 * or optional count is reported as such and does not stop the report.
 */
#include "FilterDiagnosticsReport.h"

#include "BrowserGuardHistory.h"
#include "BrowserGuardService.h"

#include "FilterListSync.h"
#include "FilterRouteProbe.h"
#include "FilterSystemDNS.h"
#include "FilterUptimeService.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterBuiltInTables.h"
#include "filter-model/src/FilterCatalog.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterDomainRules.h"
#include "filter-model/src/FilterPowerEvidence.h"
#include "filter-model/src/FilterProviderMessage.h"

#include "platform/core/DateFormat.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QStringList>

#include <algorithm>
#include <bit>

namespace vantry {

const char *buildCommit();
const char *buildBranch();
const char *buildNumber();

namespace {

using platform::DateFormat::Style;

// Seconds since the last beat, measured against the report's own time. An age of exactly 30 is
// already stale.
constexpr double kBeaconFresh = 30;
constexpr int kBlockedExcerpt = 40;
constexpr int kEvidenceShown = 30;
constexpr int kTrafficShown = 30;
constexpr int kLogShown = 220;
const QString kTunnelResolver = QStringLiteral("10.13.37.1");

QString timeOnly(platform::Date d) { return platform::DateFormat::styled(d, Style::none, Style::medium); }
QString yesNo(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }
QString onOff(bool b) { return b ? QStringLiteral("on") : QStringLiteral("off"); }

// Collects the report's lines in order. body() indents by two spaces, while line() adds text as it
// is, so a caller of line() has to bring its own indent. section() closes with an empty line,
// which is what separates the blocks.
struct ReportLines {
  QStringList lines;
  void line(const QString &l) { lines << l; }
  void body(const std::vector<QString> &ls) {
    for (const QString &l : ls) lines << QStringLiteral("  ") + l;
  }
  void section(const QString &heading, const std::vector<QString> &ls) {
    line(heading);
    body(ls);
    line({});
  }
};

// A pinned bundle counts as blocked when one of its names is: the built-in
// blocked names cannot be allowed, the saved ones can.
bool bundleNameBlocked(const QString &name, const FilterNameSet &alwaysBlocked, const FilterNameSet &blocked,
                       const FilterNameSet &allowed) {
  if (domainMatchesSuffixSet(name, alwaysBlocked)) return true;
  return domainMatchesSuffixSet(name, blocked) && !domainMatchesSuffixSet(name, allowed);
}

std::vector<QString> tail(const std::vector<QString> &all, size_t n) {
  // The min keeps the start iterator inside the vector: for n = 30, 50 lines give the last 30 and
  // 12 lines give all 12.
  return {all.end() - std::min(all.size(), n), all.end()};
}

}  // namespace

QString appBuildStamp() { return QString::fromLatin1(buildCommit()) + QStringLiteral(" · #") + QString::fromLatin1(buildNumber()); }

int maskPrefixLength(const QString &mask) {
  int bits = 0;
  for (const QString &part : mask.split(u'.', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int v = part.toInt(&ok);
    if (ok && v >= 0 && v <= 255) bits += std::popcount(unsigned(v));
  }
  return bits;
}

// Describes the address prefixes pinned for the saved block set, either in one "off" line or in a
// summary followed by the v4 and v6 lists. The prefixes come from tunneledIPs(), but the bundle
// ids are worked out here from the domain names. If the two rules part ways, the summary names
// bundles that do not match the prefixes listed. The two list lines carry an indent of their own,
// which adds to the one body() gives them in the report.
std::vector<QString> ipPinLines(const FilterBlockSet &saved) {
  const FilterTunneledIPs ips = saved.tunneledIPs();
  if (ips.v4Nets.empty() && ips.v6Nets.empty()) return {QStringLiteral("IP pins: off (no pinned bundle is blocked)")};
  const FilterNameSet alwaysBlocked(mandatoryBlockedHosts().begin(), mandatoryBlockedHosts().end());
  const FilterNameSet blocked = saved.blockedDomains(), allowed = saved.allowedDomainSet();
  QStringList ids;
  for (const FilterBlockBundle &b : FilterCatalog::current().bundles) {
    if (b.pinnedIPv4.empty() && b.pinnedIPv6.empty()) continue;
    // One blocked name is enough for the whole bundle. A name that normalizes to nothing is
    // skipped and not matched against the sets.
    const bool isBlocked = std::any_of(b.domains.begin(), b.domains.end(), [&](const QString &d) {
      const QString n = normalizeFilterDomain(d);
      return !n.isEmpty() && bundleNameBlocked(n, alwaysBlocked, blocked, allowed);
    });
    if (isBlocked) ids << b.id;
  }
  QStringList v4, v6;
  for (const FilterIPv4Net &n : ips.v4Nets) v4 << n.address + u'/' + QString::number(maskPrefixLength(n.mask));
  for (const FilterIPv6Net &n : ips.v6Nets) v6 << n.address + u'/' + QString::number(n.prefixLength);
  return {QStringLiteral("IP pins: on for %1 (%2 v4 + %3 v6 prefixes)")
              .arg(ids.join(QStringLiteral(", ")))
              .arg(ips.v4Nets.size())
              .arg(ips.v6Nets.size()),
          QStringLiteral("  v4: ") + v4.join(QStringLiteral(", ")), QStringLiteral("  v6: ") + v6.join(QStringLiteral(", "))};
}

// Appends the guard's identity and sync lines to the ones passed in and returns the result. Absent
// counts and errors print as a dash, so a dash means unknown while 0 means a real count of zero.
std::vector<QString> chromeGuardDebugLines(std::vector<QString> lines, const QString &deviceId,
                                           const std::optional<qint64> &localEvents,
                                           const std::optional<qint64> &pendingUploads,
                                           const std::optional<QString> &syncError) {
  // The id is a hash of a fixed prefix and the device id, so the same device gives the same id
  // each time. Changing the prefix changes the id for every device.
  const QString chromeId = sha256UUIDString(QStringLiteral("vantry.filter.chrome/") + deviceId);
  const auto count = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QStringLiteral("—"); };
  lines.push_back(QStringLiteral("chrome_device_id: ") + chromeId);
  lines.push_back(QStringLiteral("chrome_distinct_from_mac: ") +
                  (chromeId == deviceId ? QStringLiteral("false") : QStringLiteral("true")));
  lines.push_back(QStringLiteral("chrome_local_events: ") + count(localEvents));
  lines.push_back(QStringLiteral("chrome_pending_uploads: ") + count(pendingUploads));
  lines.push_back(QStringLiteral("chrome_sync_error: ") + syncError.value_or(QStringLiteral("—")));
  return lines;
}

namespace {

// The guard's report lines and its history file's counts, read now.
void readBrowserGuard(FilterDiagnosticsSources &s) {
  for (const QString &l : BrowserGuardService::shared().report.get().debugLines()) s.browserGuardLines.push_back(l);
  // Both counts come from this one load, so the pending number cannot exceed the local one.
  const std::vector<BrowserGuardHistory::Event> guardEvents = BrowserGuardHistory::loadAll();
  s.browserGuardLocalEvents = qint64(guardEvents.size());
  s.browserGuardPendingUploads =
      qint64(std::count_if(guardEvents.begin(), guardEvents.end(), [](const auto &e) { return !e.uploaded; }));
  s.chromeSyncError = FilterUptimeService::shared().chromeSyncError.get();
}

}  // namespace

// Gives the guard lines on their own, outside the full report. The lines are moved out of s, but
// its counts and error are separate members and stay valid for the call below.
std::vector<QString> currentChromeGuardDebugLines() {
  FilterDiagnosticsSources s;
  readBrowserGuard(s);
  // The history page's copy names this device before the guard's own id.
  std::vector<QString> lines = std::move(s.browserGuardLines);
  lines.push_back(QStringLiteral("this_device_id: ") + FilterDeviceID::current());
  return chromeGuardDebugLines(std::move(lines), FilterDeviceID::current(), s.browserGuardLocalEvents,
                               s.browserGuardPendingUploads, s.chromeSyncError);
}

// Gathers what the app can tell without asking the provider: the controller's state, the shared
// defaults, the on-disk logs and the browser guard's history. The snapshot is passed to the report
// separately because getting it takes a round trip.
FilterDiagnosticsSources currentDiagnosticsSources(NetworkFilterController &controller) {
  FilterDiagnosticsSources s;
  // Taken once, so the heading, the verdict and the beacon's age all refer to the same moment.
  s.now = platform::Clock::now();
  s.buildNumber = QString::fromLatin1(buildNumber());
  s.commit = QString::fromLatin1(buildCommit());
  s.branch = QString::fromLatin1(buildBranch());
  s.runState = controller.runState.get();
  s.lastError = controller.lastError.get();
  s.beacon = controller.tunnelLiveness.get();
  s.isRecording = controller.isRecording.get();
  s.liveRecordCount = controller.liveRecordCount.get();
  platform::UserDefaults *suite = filterAppGroupDefaults();
  s.saved = loadFilterBlockSet(suite);
  s.systemDNSServers = systemDNSServers();
  s.providerIdentifier = NetworkFilterController::filterExtensionBundleIdentifier();
  s.deviceId = FilterDeviceID::current();
  s.keychainCopy = FilterDeviceID::readKeychain().has_value();
  s.appGroupProviderLog = readProviderLog();
  // Tested here because suite is a pointer this line dereferences: with no shared defaults the
  // flag reads as not armed.
  s.captureArmed = suite && suite->boolValue(QString::fromLatin1(FilterAppGroupKeys::kCaptureMode));
  s.recordingStartedAt = recordingStartedAt(suite);
  s.mirroredRows = int(loadCapturedDomains(suite).size());
  s.powerLines = FilterPowerEvidence::loadLines();
  for (const QString &l : platform::UserDefaults::standard().stringArray(QString::fromLatin1(FilterStandardKeys::kUpdateEvidenceLog)))
    s.updateEvidence.push_back(l);
  readBrowserGuard(s);
  return s;
}

// Lays out the whole report as text, from the verdict down to the raw log. Empty self-test,
// reachability or trailer lines leave out their block, heading included. The other inputs show a
// placeholder when empty or absent, except for the traffic and restart blocks, which are left out,
// and the power lines, which are printed as they come.
QString buildDiagnosticsReport(const FilterDiagnosticsSources &s, const std::optional<FilterDiagSnapshot> &snapshot,
                               const std::vector<QString> &selfTestLines, const std::vector<QString> &reachabilityLines,
                               const std::vector<QString> &trailerLines) {
  ReportLines r;
  const bool filterOn = s.runState == FilterRunState::on;
  r.line(QStringLiteral("— Vantry filter diagnostics —"));
  r.line(platform::DateFormat::styled(s.now, Style::medium, Style::medium) + QStringLiteral(" · build ") + s.buildNumber +
         QStringLiteral(" (") + s.commit + QStringLiteral(", ") + s.branch + QStringLiteral(") · macos"));
  r.line({});
  r.section(QStringLiteral("VERDICT"),
            {FilterRouteProbe::verdictSentence(s.runState, snapshot, s.beacon, reachabilityLines, s.now)});

  r.line(QStringLiteral("LISTS — catching up is this comparison"));
  for (const QString &l : listSyncDiagnosticsSection(s.saved, snapshot, filterOn))
    r.line(l.startsWith(u'—') ? l : QStringLiteral("  ") + l);
  r.line({});
  if (!reachabilityLines.empty())
    r.section(QStringLiteral("REACHABILITY — two questions the counters cannot answer"), reachabilityLines);
  r.section(QStringLiteral("SYSTEM DNS — the resolver configuration the OS gives this app"),
            systemDNSReadout(s.systemDNSServers, kTunnelResolver, filterOn));

  r.section(QStringLiteral("TUNNEL"),
            {QStringLiteral("run state: ") + rawValue(s.runState) + QStringLiteral(" (") + filterRunStateName(s.runState) + u')',
             QStringLiteral("provider bundle: ") + s.providerIdentifier,
             QStringLiteral("last error: ") + s.lastError.value_or(QStringLiteral("—")),
             QStringLiteral("device id: ") + s.deviceId.left(13) + QStringLiteral(" · keyring copy: ") +
                 (s.keychainCopy ? QStringLiteral("present") : QStringLiteral("MISSING"))});

  // The beacon is the provider's last written note, so this block can be filled even when the
  // provider gives no reply. Its figures are as old as the last beat.
  std::vector<QString> beacon;
  if (!s.beacon) {
    beacon.push_back(QStringLiteral("NONE — the provider has not run since this build was installed"));
  } else {
    const FilterTunnelHeartbeat &b = *s.beacon;
    // Printed cut to whole seconds but compared uncut: 29.6 shows as 29s and is fresh, 30.4 shows
    // as 30s and is stale.
    const double age = s.now.timeIntervalSince(b.at);
    beacon.push_back(QStringLiteral("last beat: %1s ago (").arg(qint64(age)) +
                     (age < kBeaconFresh ? QStringLiteral("fresh — the provider is running")
                                         : QStringLiteral("STALE — the provider is gone")) + u')');
    beacon.push_back(QStringLiteral("packets reaching the tunnel: %1").arg(b.totalPackets) +
                     (b.totalPackets == 0 ? QStringLiteral("  ← NOTHING is reaching it") : QString()));
    // How long the tunnel had been up without a single packet, measured to the last beat and not
    // to now. Up since 10:00:00 with a beat at 10:02:30 and no packets gives 150; one packet makes
    // it 0. The max covers a beat stamped before the start time.
    const qint64 deaf = b.totalPackets <= 0 ? std::max<qint64>(0, qint64(b.at.timeIntervalSince(b.upSince))) : 0;
    beacon.push_back(QStringLiteral("up since: ") + timeOnly(b.upSince) + QStringLiteral(" · deaf for: %1s").arg(deaf));
    beacon.push_back(QStringLiteral("recording armed in the provider: ") + yesNo(b.capturing));
    // The read counters are optional in the beacon. Without them neither the count nor the
    // conclusion drawn from it below is printed.
    if (b.readCallbacks) {
      QString reads = QStringLiteral("reads delivered to us: %1 callback(s)").arg(*b.readCallbacks);
      if (b.readEmptyCallbacks) reads += QStringLiteral(", %1 of them empty").arg(*b.readEmptyCallbacks);
      beacon.push_back(reads);
      // With no packets, the callback count separates two cases: zero callbacks means nothing is
      // routed into the tunnel, while any other count means the flow is alive but delivers
      // nothing.
      if (b.totalPackets == 0)
        beacon.push_back(*b.readCallbacks == 0
                             ? QStringLiteral("  → the packet flow has NEVER called back: nothing at all is being routed into the tunnel.")
                             : QStringLiteral("  → the flow calls back but hands over nothing: it is alive and wedged, not unrouted."));
    }
  }
  r.section(QStringLiteral("BEACON — the provider's own note, written to disk, no live session needed"), beacon);

  std::vector<QString> provider;
  // No reply is expected while the filter is off and notable while it is on, so the run state
  // picks the wording.
  if (!snapshot) {
    provider.push_back(QStringLiteral("NO REPLY — ") +
                       (filterOn ? QStringLiteral("the tunnel says it is up but the provider does not answer")
                                 : QStringLiteral("the filter is off, so there is no provider process")));
  } else {
    const FilterDiagSnapshot &p = *snapshot;
    provider.push_back(QStringLiteral("total packets: %1").arg(p.totalPackets));
    QStringList verdicts;
    for (const auto &[key, count] : p.counts) verdicts << key + u' ' + QString::number(count);  // map: keys ascending
    provider.push_back(QStringLiteral("verdicts: ") + (verdicts.isEmpty() ? QStringLiteral("none yet") : verdicts.join(QStringLiteral(", "))));
    provider.push_back(QStringLiteral("loaded blocked/allow: %1/%2 · source: ").arg(p.loadedBlockedCount).arg(p.loadedAllowCount) +
                       p.configSource + QStringLiteral(" · daemon reads shared folder: ") +
                       (p.appGroupReadable ? QStringLiteral("yes") : QStringLiteral("NO")));
    provider.push_back(QStringLiteral("upstream resolver: ") + p.upstreamResolver + QStringLiteral(" · failure streak: ") +
                       (p.upstreamFailureStreak ? QString::number(*p.upstreamFailureStreak) : QStringLiteral("—")));
    provider.push_back(QStringLiteral("capturing: ") + yesNo(p.capturing) +
                       QStringLiteral(" · captured rows: %1").arg(p.capturedDomains.size()));
    if (p.readCallbacks)
      provider.push_back(QStringLiteral("read loop: %1 callback(s)").arg(*p.readCallbacks) +
                         (p.readEmptyCallbacks ? QStringLiteral(", %1 empty").arg(*p.readEmptyCallbacks) : QString()) +
                         (p.readOutstanding.value_or(false) ? QStringLiteral(" · one read pending") : QString()));
    if (p.startedAt) provider.push_back(QStringLiteral("up since: ") + timeOnly(*p.startedAt));
  }
  r.section(QStringLiteral("PROVIDER — live IPC"), provider);

  // Joins the log kept in the shared folder with the one in the live reply, if there is one. The
  // merged list serves twice, for the restart block here and for the tunnel log at the end, so
  // both describe the same lines.
  const std::vector<QString> log =
      mergeLogLines(s.appGroupProviderLog, snapshot && snapshot->providerLog ? *snapshot->providerLog : std::vector<QString>{});
  if (const std::optional<std::vector<QString>> restarts = providerRestartLines(log))
    r.section(QStringLiteral("PROVIDER PROCESS — how often the extension is being restarted"), *restarts);

  // Sets the controller's view, the flag on disk and the mirrored rows side by side, so a
  // disagreement between them can be seen.
  r.section(QStringLiteral("RECORDING — as the app sees it"),
            {QStringLiteral("app thinks it is recording: ") + yesNo(s.isRecording) +
                 QStringLiteral(" · rows on screen: %1").arg(s.liveRecordCount),
             QStringLiteral("capture flag on disk: ") + (s.captureArmed ? QStringLiteral("armed") : QStringLiteral("off")) +
                 QStringLiteral(" · session started: ") + (s.recordingStartedAt ? timeOnly(*s.recordingStartedAt) : QStringLiteral("—")),
             QStringLiteral("rows mirrored to the shared folder: %1").arg(s.mirroredRows)});

  const FilterNameSet blockedSet = s.saved.blockedDomains();
  std::vector<QString> blocked(blockedSet.begin(), blockedSet.end());
  // Sorted before the cut, so the same set of names always gives the same excerpt.
  std::sort(blocked.begin(), blocked.end());
  QStringList shown;
  for (size_t i = 0; i < std::min<size_t>(blocked.size(), kBlockedExcerpt); ++i) shown << blocked[i];
  const FilterCatalog catalog = FilterCatalog::current();
  QStringList bundles;
  for (const QString &id : s.saved.enabledBundleIds) bundles << id;
  std::vector<QString> config{
      QStringLiteral("blocked: %1 · allowed: %2 user + %3 built in")
          .arg(blockedSet.size())
          .arg(s.saved.allowedDomains.size())
          .arg(alwaysAllowedDomains().size()),
      QStringLiteral("bundles: ") + (bundles.isEmpty() ? QStringLiteral("—") : bundles.join(QStringLiteral(", "))),
      QStringLiteral("adult filter: ") + onOff(s.saved.adultFilterEnabled) + QStringLiteral(" · vpn/DoH filter: ") +
          onOff(s.saved.vpnFilterEnabled),
      QStringLiteral("catalog: v%1 · %2 bundles").arg(catalog.version).arg(catalog.bundles.size())};
  for (const QString &l : ipPinLines(s.saved)) config.push_back(l);
  // The remainder is worked out only after the size test, because the subtraction is unsigned and
  // would wrap for fewer than 40 names. With 53 names the line lists 40 and ends in "+13 more".
  config.push_back(QStringLiteral("blocked list: ") + (shown.isEmpty() ? QStringLiteral("(empty)") : shown.join(QStringLiteral(", "))) +
                   (blocked.size() > size_t(kBlockedExcerpt) ? QStringLiteral(" … +%1 more").arg(blocked.size() - kBlockedExcerpt)
                                                             : QString()));
  r.section(QStringLiteral("CONFIG — what this device asked for"), config);

  r.section(QStringLiteral("COMPUTER POWER LIFECYCLE (shutdown, suspend, resume, battery)"), s.powerLines);
  // An empty history gets a sentence of its own; otherwise the last 30 entries are shown.
  r.section(QStringLiteral("COMPUTER UPDATE / RESTART EVIDENCE"),
            s.updateEvidence.empty() ? std::vector<QString>{QStringLiteral("No update reconciliation recorded.")}
                                     : tail(s.updateEvidence, kEvidenceShown));

  // Works on a copy of the guard's lines, as s is const and stays as it was.
  const std::vector<QString> guard = chromeGuardDebugLines(s.browserGuardLines, s.deviceId, s.browserGuardLocalEvents,
                                                          s.browserGuardPendingUploads, s.chromeSyncError);
  r.section(QStringLiteral("CHROME EXTENSION — liveness (on/off, not locked; not the computer's filter)"), guard);

  if (!selfTestLines.empty()) r.section(QStringLiteral("DNS SELF-TEST"), selfTestLines);
  if (snapshot && !snapshot->events.empty()) {
    // The number in this heading is written out, so it has to change together with kTrafficShown.
    r.line(QStringLiteral("RECENT TRAFFIC — last 30 packets the tunnel saw"));
    const auto &events = snapshot->events;
    // The min keeps the start from falling before the first event when there are fewer than 30.
    for (auto it = events.end() - std::min<ptrdiff_t>(ptrdiff_t(events.size()), kTrafficShown); it != events.end(); ++it)
      r.line(FilterRouteProbe::eventLine(*it));
    r.line({});
  }
  r.line(QStringLiteral("TUNNEL LOG — the provider's own account, oldest first"));
  if (log.empty()) {
    r.line(QStringLiteral("  (empty — the provider has not written a line since this build was installed)"));
  } else {
    // Says how much was cut: 250 lines give "30 older line(s)" above the last 220.
    if (log.size() > size_t(kLogShown)) r.line(QStringLiteral("  (%1 older line(s) not shown)").arg(log.size() - kLogShown));
    r.body(tail(log, kLogShown));
  }
  if (!trailerLines.empty()) {
    r.line({});
    for (const QString &l : trailerLines) r.line(l);
  }
  return r.lines.join(u'\n');
}

// Asks for the enforced state first and falls back to a default-constructed message when that gets
// no reply. With no provider answering, the caller therefore waits for two failed requests. Both
// messages are locals of the coroutine, so they live until their reply has come. Only a failure of
// both gives an empty result.
QCoro::Task<std::optional<FilterDiagSnapshot>> enforcedOrDiagSnapshot(NetworkFilterController &controller) {
  FilterProviderMessage enforced;
  enforced.command = FilterProviderCommand::getEnforcedState;
  std::optional<FilterDiagSnapshot> reply = co_await controller.sendProviderMessage(enforced);
  if (!reply) {
    const FilterProviderMessage diag{};
    reply = co_await controller.sendProviderMessage(diag);
  }
  co_return reply;
}

// Produces the finished report. The controller is held by reference across several suspensions and
// must outlive the task, while the trailer lines are taken by value and belong to the coroutine.
// No self-test is run here: the empty list passed on leaves that block out.
QCoro::Task<QString> diagnosticsReport(NetworkFilterController &controller, std::vector<QString> trailerLines) {
  controller.checkTunnelLiveness();
  const std::optional<FilterDiagSnapshot> before = co_await enforcedOrDiagSnapshot(controller);
  const std::vector<QString> reachability = co_await FilterRouteProbe::reachabilityLines(controller, before);
  controller.checkTunnelLiveness();
  // The first snapshot serves the probes and this second one the report, so the counters and
  // recent traffic shown date from after the probes ran. The sources are read last, once nothing
  // more is awaited.
  const std::optional<FilterDiagSnapshot> snapshot = co_await enforcedOrDiagSnapshot(controller);
  co_return buildDiagnosticsReport(currentDiagnosticsSources(controller), snapshot, {}, reachability, trailerLines);
}

}  // namespace vantry
