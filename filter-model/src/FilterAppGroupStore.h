// The state the app and the daemon share: the app-group suite
// "R7TX3MP2WQ.com.vantry.filter" with its networkFilter.* keys and user_id, and
// the root-owned evidence folder. Functions take the suite as a pointer
// (normally filterAppGroupDefaults()); none throws or reports: a read falls
// back to its empty or default value, a write without a suite does nothing.
//
// On Linux the app's suite is platform::UserDefaults::appGroup(). The daemon,
// running as root, keeps its own copy of the keys it writes in its state
// folder: it points the suite there with setFilterAppGroupSuitePath(). That
// copy names sites every user of the machine visited, so it lives in a folder
// only root may enter; the owner gets them over the owner-checked socket.
#pragma once

#include "CapturedDomain.h"
#include "FilterBlockSet.h"
#include "FilterTrafficBlock.h"
#include "FilterTunnelHeartbeat.h"
#include "FilterUptimeEvent.h"

#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

struct FilterEnforcementDump;

namespace FilterAppGroupKeys {
inline constexpr const char *kBlockSet = "networkFilter.blockSet";
inline constexpr const char *kEnforcementDump = "networkFilter.enforcementDump";
inline constexpr const char *kCatalog = "networkFilter.catalog";
inline constexpr const char *kTrafficBlocks = "networkFilter.trafficBlocks";
inline constexpr const char *kBufferedEvents = "networkFilter.bufferedEvents";
inline constexpr const char *kCapturedDomains = "networkFilter.capturedDomains";
inline constexpr const char *kRecordingEvents = "networkFilter.recordingEvents";
inline constexpr const char *kRecordingStartedAt = "networkFilter.recordingStartedAt";
inline constexpr const char *kTunnelHeartbeat = "networkFilter.tunnelHeartbeat";
inline constexpr const char *kProviderStopMarker = "networkFilter.providerStopMarker";
inline constexpr const char *kAppStopIntent = "networkFilter.appStopIntent";
inline constexpr const char *kCaptureMode = "networkFilter.captureMode";
inline constexpr const char *kProviderLog = "networkFilter.providerLog";
inline constexpr const char *kDeviceId = "networkFilter.deviceId";
inline constexpr const char *kDeviceIdOrigin = "networkFilter.deviceIdOrigin";
inline constexpr const char *kDeviceIdOriginAt = "networkFilter.deviceIdOriginAt";
inline constexpr const char *kOffAlertQuietAt = "networkFilter.offAlertQuietAt";
inline constexpr const char *kOffAlertedAt = "networkFilter.offAlertedAt";
inline constexpr const char *kUserId = "user_id";
// Where saveFilterBlockSet moves a block set stored under the suite's key that
// no longer decodes (one stored in its own file is moved aside as a file).
inline constexpr const char *kBlockSetUnreadable = "networkFilter.blockSet.unreadable";
}  // namespace FilterAppGroupKeys

// Keys of the app's standard user defaults (never shared).
namespace FilterStandardKeys {
inline constexpr const char *kUptimeFileUploadedIds = "networkFilter.uptimeFileUploadedIds";
inline constexpr const char *kConfigOwner = "networkFilter.configOwner";
inline constexpr const char *kConfigUnsyncedFor = "networkFilter.configUnsyncedFor";
inline constexpr const char *kAppAttendanceTally = "networkFilter.appAttendanceTally";
inline constexpr const char *kTrafficUploadedThrough = "networkFilter.trafficUploadedThrough";
inline constexpr const char *kUpdateEvidenceLog = "networkFilter.updateEvidenceLog";
}  // namespace FilterStandardKeys

// ---- The suite and the evidence folder.
platform::UserDefaults *filterAppGroupDefaults();
// The suite "opened anew" (device id, provider log, catalogue): on Linux the
// same object, which re-reads its file whenever another process changed it.
platform::UserDefaults *openFilterAppGroupSuite();
// Points the suite at another file ("" restores the app's suite).
void setFilterAppGroupSuitePath(const QString &path);
QString filterAppGroupSuitePath();

// The evidence folder, /var/lib/sievegate by default.
QString filterEvidenceDirectory();
void setFilterEvidenceDirectory(const QString &path);  // "" restores the default
QString uptimeEventsFilePath();  // <folder>/uptime_events.jsonl
QString powerEventsFilePath();   // <folder>/power_events.json
// The daemon's root-only folder for files that hold names: <folder>/private.
QString filterDaemonPrivateDirectory();
// The daemon's copy of the keys it writes: <folder>/private/R7TX3MP2WQ.com.vantry.filter.json.
QString filterDaemonSuitePath();
platform::UserDefaults *filterDaemonSuite();

// ---- Records under the suite's keys.
// The block set and its enforcement dump live in files of their own beside the
// suite ("<suite>.blockSet.json", "<suite>.enforcementDump.json"), each written
// once per save: a large set never goes through the suite's shared file. A
// store written before keeps them under the suite's keys; they are read from
// there until the next save moves them out.
QString filterBlockSetFilePath(const platform::UserDefaults *suite);
QString filterEnforcementDumpFilePath(const platform::UserDefaults *suite);
// The saved set's bytes, as stored (the daemon decodes them itself).
std::optional<QByteArray> storedFilterBlockSetBytes(const platform::UserDefaults *suite);
FilterBlockSet loadFilterBlockSet(platform::UserDefaults *suite);
// The same set, shared and never copied: for a reader of a large set (a copy
// of a million names takes a while, and so does freeing it).
std::shared_ptr<const FilterBlockSet> loadSharedFilterBlockSet(platform::UserDefaults *suite);
void saveFilterBlockSet(const FilterBlockSet &blockSet, platform::UserDefaults *suite);
// The two halves of saveFilterBlockSet, for a caller that resolves the set's
// lists anyway and writes the (write-only) dump from them, after the set.
// The first says whether the set was written.
bool saveFilterBlockSetWithoutDump(const FilterBlockSet &blockSet, platform::UserDefaults *suite);
void saveFilterEnforcementDump(const FilterEnforcementDump &dump, platform::UserDefaults *suite);

// A read only: never writes the store (it runs on every render of the day views).
// Blocks come without their names.
std::vector<FilterTrafficBlock> loadTrafficBlocks(platform::UserDefaults *suite);
// Both save the blocks without their names, and say whether the suite took the write (the daemon drops blocks the app acknowledged).
bool saveTrafficBlocks(const std::vector<FilterTrafficBlock> &blocks, platform::UserDefaults *suite);
// Replaces saved blocks of the same start, drops blocks older than 3 days, sorts by start.
bool mergeSavedTrafficBlocks(const std::vector<FilterTrafficBlock> &blocks, platform::UserDefaults *suite);

std::vector<FilterUptimeEvent> loadBufferedFilterEvents(platform::UserDefaults *suite);
void removeBufferedFilterEvents(const QSet<QUuid> &ids, platform::UserDefaults *suite);

std::vector<CapturedDomain> loadCapturedDomains(platform::UserDefaults *suite);
void saveCapturedDomains(const std::vector<CapturedDomain> &domains, platform::UserDefaults *suite);

std::optional<platform::Date> recordingStartedAt(platform::UserDefaults *suite);
void setRecordingStartedAt(const std::optional<platform::Date> &date, platform::UserDefaults *suite);

std::optional<FilterTunnelHeartbeat> loadTunnelHeartbeat(platform::UserDefaults *suite);
// Kept on every control tick, so the next start can tell a killed run from a clean stop.
void saveTunnelHeartbeat(const FilterTunnelHeartbeat &heartbeat, platform::UserDefaults *suite);

std::vector<QString> readProviderLog();

// ---- The uptime evidence file and the app's memory of uploaded events.
std::vector<FilterUptimeEvent> readUptimeEventsFile();
QSet<QUuid> uploadedUptimeFileIds();
void markUptimeFileIdsUploaded(const QSet<QUuid> &ids);

}  // namespace vantry
