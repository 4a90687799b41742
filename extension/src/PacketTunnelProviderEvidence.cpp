// Evidence the provider leaves of its own life: the uptime event lines, the
// power evidence entries, and the start's look back at how the previous
// provider process ended. The files live in the evidence folder, world-readable
// and written only by the daemon.
#include "PacketTunnelProvider.h"

#include "FilterProviderStopMarker.h"

#include "FilterAppGroupStore.h"
#include "FilterDeviceID.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"

#include "extension/linux/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>

namespace vantry {
namespace provider_evidence_detail {

constexpr QFile::Permissions kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;  // 0755
// Uptime and power evidence hold no names: anyone may read them.
constexpr mode_t kEvidenceMode = 0644;

std::mutex &powerEvidenceLock() {
  static std::mutex m;
  return m;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

bool impliesOn(FilterEventKind kind) {
  return kind == FilterEventKind::tunnelStarted || kind == FilterEventKind::heartbeat ||
         kind == FilterEventKind::configEnabledAttestation || kind == FilterEventKind::learnModeStarted ||
         kind == FilterEventKind::learnModeEnded;
}

// A marker from before the beat's run began is an earlier run's: a restart
// within seconds of a clean stop that then crashed is not clean.
bool stoppedCleanly(const std::optional<FilterProviderStopMarker> &marker, const FilterTunnelHeartbeat &heartbeat) {
  return marker && marker->at >= heartbeat.at.addingTimeInterval(-5) && marker->at >= heartbeat.upSince;
}

}  // namespace provider_evidence_detail

namespace ped = provider_evidence_detail;

void PacketTunnelProvider::analyzePreviousRun() {
  platform::UserDefaults *suite = filterAppGroupDefaults();
  const auto heartbeat = loadTunnelHeartbeat(suite);
  const auto marker = readProviderStopMarker(suite);
  if (!heartbeat) {
    log(QStringLiteral("no previous provider process on record — this is the first start since the app was installed "
                       "or the log was cleared"));
    return;
  }
  const platform::Date now = platform::Date::now();
  const qint64 ago = qint64(now.timeIntervalSince(heartbeat->at));
  const qint64 ran = qint64(heartbeat->at.timeIntervalSince(heartbeat->upSince));
  const qint64 packets = heartbeat->totalPackets;
  if (ped::stoppedCleanly(marker, *heartbeat)) {
    log(QStringLiteral("previous provider ran %1s, saw %2 packets, and STOPPED CLEANLY %3s ago (reason %4)")
            .arg(ran)
            .arg(packets)
            .arg(qint64(now.timeIntervalSince(marker->at)))
            .arg(marker->reason));
  } else if (ago <= 300) {
    log(QStringLiteral("previous provider was KILLED — no stopTunnel: it ran %1s, saw %2 packets, last beat %3s ago. "
                       "Repeated kills a minute or two apart mean the daemon is being killed (out of memory, a crash, "
                       "or kill -9), not that the filter turned itself off.")
            .arg(ran)
            .arg(packets)
            .arg(ago));
  } else {
    log(QStringLiteral("previous provider ran %1s, saw %2 packets, and last beat %3s ago with no stop recorded — too "
                       "long ago to say whether it was killed or the filter was just off")
            .arg(ran)
            .arg(packets)
            .arg(ago));
  }
  // The evidence would otherwise show two starts with no stop between them.
  QString error;
  if (!recordStopAfterTheFact(FilterStopReason::providerFailed, true, &error)) evidenceWriteFailed(error);
}

bool PacketTunnelProvider::recordStopAfterTheFact(FilterStopReason reason, bool onlyAfterOn, QString *error) {
  const std::vector<FilterUptimeEvent> events = readUptimeEventsFile();
  const bool wasOn = !events.empty() && ped::impliesOn(events.back().kind);
  if (!wasOn) {
    if (onlyAfterOn) return true;
    if (!events.empty() && events.back().stopReason == reason) return true;
  }
  FilterUptimeEvent event = newUptimeEvent(FilterEventKind::tunnelStopped, reason);
  const auto heartbeat = loadTunnelHeartbeat(filterAppGroupDefaults());
  // Never before the start it ends (the file keeps whole seconds), never after now.
  if (wasOn && heartbeat && heartbeat->at <= event.clientAt)
    event.clientAt = std::max(heartbeat->at, events.back().clientAt);
  const QString failed = writeUptimeEventLine(event);
  if (failed.isEmpty()) return true;
  if (error) *error = failed;
  return false;
}

QString PacketTunnelProvider::stopCauseName(int n) {
  switch (n) {
    case 1: return QStringLiteral("stopped by the owner or at shutdown");
    case 2: return QStringLiteral("the daemon gave DNS back");
    case 7: return QStringLiteral("the tunnel could not be set up");
    case 10: return QStringLiteral("the filter is being removed");
    case 16: return QStringLiteral("restarted while switched on: an upgrade, or a restart by hand");
    default: return QStringLiteral("other");
  }
}

void PacketTunnelProvider::recordUptimeEvent(FilterEventKind kind, std::optional<FilterStopReason> reason) {
  const bool on = ped::impliesOn(kind);
  // One lock keeps two appends (and their trims) apart and the "last state" consistent.
  std::lock_guard lock(uptimeLock_);
  if (lastLoggedImpliesOn && *lastLoggedImpliesOn == on) return;
  lastLoggedImpliesOn = on;
  appendUptimeEventLine(newUptimeEvent(kind, reason));
}

FilterUptimeEvent PacketTunnelProvider::newUptimeEvent(FilterEventKind kind, std::optional<FilterStopReason> reason) {
  FilterUptimeEvent event;
  event.id = QUuid::createUuid();
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  event.userId = suite ? suite->string(QString::fromLatin1(FilterAppGroupKeys::kUserId)).value_or(QString()) : QString();
  event.deviceId = FilterDeviceID::current();
  // The backend's platform key for the desktop filter daemon; on Linux it
  // names this daemon's evidence, not the operating system (docs/architecture.md).
  event.platform = QStringLiteral("macos");
  event.kind = kind;
  event.stopReason = reason;
  event.clientAt = platform::Date::now();
  return event;
}

void PacketTunnelProvider::appendUptimeEventLine(const FilterUptimeEvent &event) {
  const QString error = writeUptimeEventLine(event);
  if (!error.isEmpty()) evidenceWriteFailed(error);
}

QString PacketTunnelProvider::writeUptimeEventLine(const FilterUptimeEvent &event) {
  const QString path = uptimeEventsFilePath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ped::kFolderMode))
    return QStringLiteral("cannot create ") + folder;
  const QByteArray line = event.uptimeLine();
  if (line.isEmpty() || !ped::decodeUtf8(line)) return {};
  // The evidence decides contracts: each line is on disk before we go on.
  const QString error = platform::DurableFile::append(path, line, ped::kEvidenceMode);
  if (!error.isEmpty()) return error;
  return trimUptimeEventsFile();
}

void PacketTunnelProvider::evidenceWriteFailed(const QString &why) {
  const qint64 count = ++evidenceWriteFailures_;
  // Logged at once for the first few, then every hundredth: a full disk must not flood the log too.
  if (count <= 3 || count % 100 == 0)
    platform::logError(QStringLiteral("[VTYFilter] evidence write failed (%1 so far): ").arg(count) + why);
}

QString PacketTunnelProvider::trimUptimeEventsFile() {
  const QString path = uptimeEventsFilePath();
  const auto bytes = platform::DocumentStore::readBytes(path, platform::store_limits::filterEvidence);
  if (!bytes) return {};
  const auto text = ped::decodeUtf8(*bytes);
  if (!text) return {};
  const QStringList lines = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.size() <= 200) return {};
  const QString kept = lines.mid(lines.size() - 200).join(QLatin1Char('\n')) + QLatin1Char('\n');
  return platform::DurableFile::replace(path, kept.toUtf8(), ped::kEvidenceMode);
}

void PacketTunnelProvider::appendPowerEvidence(const QString &event, const FilterPowerEvidence::Snapshot &snapshot,
                                               const std::optional<QString> &originalReason,
                                               const std::optional<QString> &resolvedReason) {
  std::lock_guard lock(ped::powerEvidenceLock());
  const QString path = powerEventsFilePath();
  // A file that is not JSON is moved aside (and logged) before the new list is
  // written; an entry that does not decode is skipped, the others are kept.
  std::vector<FilterPowerEvidence::Entry> entries;
  const auto read = platform::DocumentStore::readJson(path, platform::store_limits::filterEvidence, [](const QJsonDocument &d) { return d.isArray(); });
  if (read.state == platform::DocumentStore::ReadState::Ok)
    entries = platform::json::decodeList<FilterPowerEvidence::Entry>(
        read.document.array(),
        [](const QJsonValue &v) {
          return v.isObject() ? FilterPowerEvidence::Entry::fromJson(v.toObject()) : std::nullopt;
        },
        "power evidence entry");
  entries.push_back(FilterPowerEvidence::Entry{event, snapshot, originalReason, resolvedReason});

  auto fail = [this](const QString &why) { evidenceWriteFailed(QStringLiteral("power evidence: ") + why); };
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ped::kFolderMode)) {
    fail(QStringLiteral("cannot create ") + folder);
    return;
  }
  if (entries.size() > 100) entries.erase(entries.begin(), entries.end() - 100);
  QJsonArray array;
  for (const auto &e : entries) array.append(e.toJson());
  const QString error =
      platform::DurableFile::replace(path, QJsonDocument(array).toJson(QJsonDocument::Compact), ped::kEvidenceMode);
  if (!error.isEmpty()) fail(error);
}

}  // namespace vantry
