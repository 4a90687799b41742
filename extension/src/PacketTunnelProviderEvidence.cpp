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
  if (marker && marker->at >= heartbeat->at.addingTimeInterval(-5)) {
    log(QStringLiteral("previous provider ran %1s, saw %2 packets, and STOPPED CLEANLY %3s ago (reason %4)")
            .arg(ran)
            .arg(packets)
            .arg(qint64(now.timeIntervalSince(marker->at)))
            .arg(marker->reason));
  } else if (ago <= 300) {
    log(QStringLiteral("previous provider was KILLED — no stopTunnel: it ran %1s, saw %2 packets, last beat %3s ago. "
                       "Repeated kills a minute or two apart mean the OS is terminating the extension (memory/jetsam or "
                       "a crash), not that the filter turned itself off.")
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
}

void PacketTunnelProvider::recordUptimeEvent(FilterEventKind kind, std::optional<FilterStopReason> reason) {
  const bool on = kind == FilterEventKind::tunnelStarted || kind == FilterEventKind::heartbeat ||
                  kind == FilterEventKind::configEnabledAttestation || kind == FilterEventKind::learnModeStarted ||
                  kind == FilterEventKind::learnModeEnded;
  // One lock keeps two appends (and their trims) apart and the "last state" consistent.
  std::lock_guard lock(uptimeLock_);
  if (lastLoggedImpliesOn && *lastLoggedImpliesOn == on) return;
  lastLoggedImpliesOn = on;
  FilterUptimeEvent event;
  event.id = QUuid::createUuid();
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  event.userId = suite ? suite->string(QString::fromLatin1(FilterAppGroupKeys::kUserId)).value_or(QString()) : QString();
  event.deviceId = FilterDeviceID::current();
  event.platform = QStringLiteral("macos");
  event.kind = kind;
  event.stopReason = reason;
  event.clientAt = platform::Date::now();
  appendUptimeEventLine(event);
}

void PacketTunnelProvider::appendUptimeEventLine(const FilterUptimeEvent &event) {
  const QString path = uptimeEventsFilePath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ped::kFolderMode)) {
    evidenceWriteFailed(QStringLiteral("cannot create ") + folder);
    return;
  }
  const QByteArray line = event.uptimeLine();
  if (line.isEmpty() || !ped::decodeUtf8(line)) return;
  // The evidence decides contracts: each line is on disk before we go on.
  const QString error = platform::DurableFile::append(path, line, ped::kEvidenceMode);
  if (!error.isEmpty()) {
    evidenceWriteFailed(error);
    return;
  }
  trimUptimeEventsFile();
}

void PacketTunnelProvider::evidenceWriteFailed(const QString &why) {
  const qint64 count = ++evidenceWriteFailures_;
  // Logged at once for the first few, then every hundredth: a full disk must not flood the log too.
  if (count <= 3 || count % 100 == 0)
    platform::logError(QStringLiteral("[VTYFilter] evidence write failed (%1 so far): ").arg(count) + why);
}

void PacketTunnelProvider::trimUptimeEventsFile() {
  const QString path = uptimeEventsFilePath();
  const auto bytes = platform::DocumentStore::readBytes(path, platform::store_limits::filterEvidence);
  if (!bytes) return;
  const auto text = ped::decodeUtf8(*bytes);
  if (!text) return;
  const QStringList lines = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.size() <= 200) return;
  const QString kept = lines.mid(lines.size() - 200).join(QLatin1Char('\n')) + QLatin1Char('\n');
  const QString error = platform::DurableFile::replace(path, kept.toUtf8(), ped::kEvidenceMode);
  if (!error.isEmpty()) evidenceWriteFailed(error);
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
