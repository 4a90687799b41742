// Whether the browser guard protects the user right now: a heartbeat at most
// 90 seconds old, else whether a supported browser runs unguarded, together
// with what the last heartbeat told of the extension.
#pragma once

#include "BrowserGuardBeat.h"

#include "platform/core/Date.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vantry {

namespace BrowserGuardLiveness {
enum class Status { protected_, unprotected, idle, unavailable };
QString rawValue(Status status);
std::optional<Status> fromRawValue(const QString &raw);
inline constexpr double kFreshSeconds = 90;
}  // namespace BrowserGuardLiveness

struct BrowserGuardReport {
  BrowserGuardLiveness::Status status = BrowserGuardLiveness::Status::unavailable;
  bool browserRunning = false;
  std::optional<platform::Date> lastBeat;
  std::optional<qint64> rulesVersion;
  std::optional<QString> extensionVersion;
  std::optional<QString> extensionId;
  bool nativeHostInstalled = false;
  std::optional<QString> helperPath;

  // Inputs that, when given, replace the file read or the check.
  struct Inputs {
    std::optional<BrowserGuardBeat> beat;
    std::optional<bool> browserRunning;
    std::optional<bool> nativeHostInstalled;
  };
  static BrowserGuardReport build(platform::Date now, const Inputs &given = {});
  static const BrowserGuardReport &unavailable();
  static QString headline(BrowserGuardLiveness::Status status);
  // The nine "key: value" lines of the diagnostics texts.
  QStringList debugLines() const;

  bool operator==(const BrowserGuardReport &) const = default;
};

}  // namespace vantry
