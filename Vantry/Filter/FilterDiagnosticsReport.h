// The filter's diagnostics report: one plain-text document of everything the
// app can find out about the filter at one moment, for a problem report.
#pragma once

#include "NetworkFilterController.h"

#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterDiagSnapshot.h"
#include "filter-model/src/FilterRunState.h"
#include "filter-model/src/FilterTunnelHeartbeat.h"

#include "platform/core/Date.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// "<short commit> · #<build number>", fixed when the app is built.
QString appBuildStamp();

// Everything the report reads besides the provider's reply and the probes.
struct FilterDiagnosticsSources {
  platform::Date now;
  QString buildNumber, commit, branch;
  FilterRunState runState = FilterRunState::notInstalled;
  std::optional<QString> lastError;
  std::optional<FilterTunnelHeartbeat> beacon;
  bool isRecording = false;
  int liveRecordCount = 0;
  FilterBlockSet saved;
  std::vector<QString> systemDNSServers;
  QString providerIdentifier;
  QString deviceId;
  bool keychainCopy = false;
  std::vector<QString> appGroupProviderLog;  // oldest first
  bool captureArmed = false;
  std::optional<platform::Date> recordingStartedAt;
  int mirroredRows = 0;
  std::vector<QString> powerLines;
  std::vector<QString> updateEvidence;
  std::vector<QString> browserGuardLines;
  std::optional<qint64> browserGuardLocalEvents, browserGuardPendingUploads;  // empty until the guard keeps a history
  std::optional<QString> chromeSyncError;
};
// The browser guard's lines: its report's debug lines, then the pseudo-device's
// id and counts ("—" for an unknown count) and the sync error.
std::vector<QString> chromeGuardDebugLines(std::vector<QString> reportLines, const QString &deviceId,
                                           const std::optional<qint64> &localEvents,
                                           const std::optional<qint64> &pendingUploads,
                                           const std::optional<QString> &syncError);
// The same read now: the guard service's report, its history file, the uptime
// service's sync error and this computer's device id.
std::vector<QString> currentChromeGuardDebugLines();

// Reads the sources now: the controller's published state, the app group, the
// device id, the power and update evidence, the browser guard.
FilterDiagnosticsSources currentDiagnosticsSources(NetworkFilterController &controller);

QString buildDiagnosticsReport(const FilterDiagnosticsSources &sources, const std::optional<FilterDiagSnapshot> &snapshot,
                               const std::vector<QString> &selfTestLines, const std::vector<QString> &reachabilityLines,
                               const std::vector<QString> &trailerLines);
// Fresh snapshots and the reachability probe, then the report.
QCoro::Task<QString> diagnosticsReport(NetworkFilterController &controller, std::vector<QString> trailerLines);
// The enforced state, else the plain diagnostics; nothing when neither answers.
QCoro::Task<std::optional<FilterDiagSnapshot>> enforcedOrDiagSnapshot(NetworkFilterController &controller);

// The IP-pin lines of the CONFIG section.
std::vector<QString> ipPinLines(const FilterBlockSet &saved);
// The set bits of a dotted mask's readable parts.
int maskPrefixLength(const QString &mask);

}  // namespace vantry
