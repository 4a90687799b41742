// The browser extension's latest heartbeat, as the native-messaging host stores
// it for the app: one JSON object in "browser-guard-heartbeat.json", replaced
// atomically by every accepted beat and read by the app every 5 seconds.
#pragma once

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

// The app's own folder for the browser guard's files ($XDG_DATA_HOME/vantry),
// created on every call; a failure to create it is ignored.
QString appSupportDirectory();

struct BrowserGuardBeat {
  QString type = QStringLiteral("heartbeat");
  QString browser = QStringLiteral("chrome");
  std::optional<QString> extensionId;
  std::optional<QString> extensionVersion;
  std::optional<qint64> rulesVersion;
  platform::Date at;

  static QString filePath();
  // The beat a message stands for; none when it is not a heartbeat. An "at"
  // that does not parse gives `now`.
  static std::optional<BrowserGuardBeat> fromMessage(const QJsonObject &message, platform::Date now);
  // Replaces the heartbeat file; false (with the reason) when the folder or the write fails.
  static bool save(const BrowserGuardBeat &beat, QString *error = nullptr);
  // The stored beat; none when the file is missing or does not decode.
  static std::optional<BrowserGuardBeat> load();

  // Field names as keys; "at" in whole seconds, absent optionals omitted.
  QJsonObject toJson() const;
  // "type", "browser" and "at" required; an "at" with a fraction does not decode.
  static std::optional<BrowserGuardBeat> fromJson(const QJsonObject &object);

  bool operator==(const BrowserGuardBeat &) const = default;
};

}  // namespace vantry
