// A snapshot of the machine's power and boot state at the moment something
// happens to the tunnel. The daemon appends entries to power_events.json in the
// evidence folder (at most 100, oldest first); the app only reads them.
#pragma once

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry::FilterPowerEvidence {

struct Snapshot {
  platform::Date at;
  std::optional<QString> bootSession;            // /proc/sys/kernel/random/boot_id
  std::optional<bool> shuttingDown;              // logind is preparing a shutdown
  std::optional<QString> previousShutdownReason;
  std::optional<qint64> batteryPercent;          // 0…100, the internal battery
  std::optional<QString> powerSource;            // "AC Power" / "Battery Power"

  bool operator==(const Snapshot &) const = default;

  // A snapshot of now; what cannot be read is absent.
  static Snapshot capture();

  // Keys: at (required), bootSession, shuttingDown, previousShutdownReason,
  // batteryPercent, powerSource.
  QJsonObject toJson() const;
  static std::optional<Snapshot> fromJson(const QJsonObject &o);
};

struct Entry {
  QString event;  // "providerStarting", "sleep", "wake", "providerStopped (stop cause N)"
  Snapshot snapshot;
  std::optional<QString> originalReason;
  std::optional<QString> resolvedReason;

  bool operator==(const Entry &) const = default;

  // "2026-03-01T07:05:09Z sleep boot=… shutdown=false battery=unknown% source=unknown
  // previousShutdown=unknown reason=—->—"
  QString reportLine() const;

  // Keys: event, snapshot (required), originalReason, resolvedReason.
  QJsonObject toJson() const;
  static std::optional<Entry> fromJson(const QJsonObject &o);
};

// Report lines of the newest 30 entries of the power file, oldest first.
std::vector<QString> loadLines();
// All entries of the power file (an unreadable entry is skipped).
std::vector<Entry> loadEntries();

// ---- Where the readings come from.
// The power-supply class folder (/sys/class/power_supply).
void setPowerSupplyPath(const QString &path);
// The kernel's text variables by their dotted names ("kern.bootsessionuuid"
// reads /proc/sys/kernel/random/boot_id); 1…4095 bytes, cut at the first zero byte.
std::optional<QString> sysctlText(const QString &name);
void setProcSysPath(const QString &path);  // /proc/sys
// Whether the system is shutting down; by default logind's PreparingForShutdown.
void setShutdownProbe(std::function<std::optional<bool>()> probe);

// Battery reading from one power-supply description; exposed for tests.
struct PowerSourceDescription {
  QString type;                             // "InternalBattery" for an internal battery
  std::optional<QString> powerSourceState;  // "AC Power" / "Battery Power"
  std::optional<qint64> currentCapacity;
  std::optional<qint64> maxCapacity;
};
void applyPowerSources(const std::vector<PowerSourceDescription> &sources, Snapshot &snapshot);
std::vector<PowerSourceDescription> readPowerSources();

}  // namespace vantry::FilterPowerEvidence
