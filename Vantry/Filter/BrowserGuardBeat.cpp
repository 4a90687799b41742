/*
 * Turns a heartbeat message into a beat and keeps the latest one in a small JSON file. fromMessage
 * is lenient and fills gaps with defaults, while fromJson, which load uses on the stored file,
 * rejects an object without its required fields. save and load meet only through that file, so
 * toJson and fromJson must agree on keys and date format.
 */
#include "BrowserGuardBeat.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>

namespace vantry {

QString appSupportDirectory() {
  const QString dir = platform::Paths::appSupportDir();
  platform::Paths::ensureDir(dir);
  return dir;
}

QString BrowserGuardBeat::filePath() { return appSupportDirectory() + QStringLiteral("/browser-guard-heartbeat.json"); }

std::optional<BrowserGuardBeat> BrowserGuardBeat::fromMessage(const QJsonObject &message, platform::Date now) {
  const QJsonValue type = message.value(QLatin1String("type"));
  // The type decides alone whether there is a beat; the fields after it can be absent or of the
  // wrong kind without the message being refused.
  if (!type.isString() || type.toString() != QLatin1String("heartbeat")) return std::nullopt;
  BrowserGuardBeat beat;
  beat.at = now;
  const QJsonValue at = message.value(QLatin1String("at"));
  if (at.isString()) {
    if (auto parsed = platform::Iso8601::parseEither(at.toString())) beat.at = *parsed;
  }
  const QJsonValue rules = message.value(QLatin1String("rulesVersion"));
  if (rules.isDouble()) {
    // The fraction is cut toward zero, so 7.9 gives 7 and -7.9 gives -7. The upper bound is
    // exclusive because 2^63 is one more than the largest qint64, and converting it would be
    // undefined; -2^63 itself fits.
    const double v = std::trunc(rules.toDouble());
    // A number with no 64-bit value (beyond the range) is left out; the beat still counts.
    if (std::isfinite(v) && v >= -9.2233720368547758e18 && v < 9.2233720368547758e18) beat.rulesVersion = qint64(v);
  }
  // Without a browser name the beat keeps the struct's default.
  if (auto browser = platform::json::string(message, QLatin1String("browser"))) beat.browser = *browser;
  beat.extensionId = platform::json::string(message, QLatin1String("extensionId"));
  beat.extensionVersion = platform::json::string(message, QLatin1String("extensionVersion"));
  return beat;
}

QJsonObject BrowserGuardBeat::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("type"), type);
  o.insert(QLatin1String("browser"), browser);
  platform::json::put(o, QLatin1String("extensionId"), extensionId);
  platform::json::put(o, QLatin1String("extensionVersion"), extensionVersion);
  if (rulesVersion) o.insert(QLatin1String("rulesVersion"), *rulesVersion);
  o.insert(QLatin1String("at"), platform::Iso8601::format(at));
  return o;
}

std::optional<BrowserGuardBeat> BrowserGuardBeat::fromJson(const QJsonObject &o) {
  const auto type = platform::json::string(o, QLatin1String("type"));
  const auto browser = platform::json::string(o, QLatin1String("browser"));
  const auto atText = platform::json::string(o, QLatin1String("at"));
  if (!type || !browser || !atText) return std::nullopt;
  // The strict parse matches what toJson writes. A beat whose time has a fraction of a second
  // loses it on the way through the file, so the loaded beat need not equal the saved one.
  const auto at = platform::Iso8601::parse(*atText, false);
  if (!at) return std::nullopt;
  BrowserGuardBeat beat;
  beat.type = *type;
  beat.browser = *browser;
  beat.at = *at;
  beat.extensionId = platform::json::string(o, QLatin1String("extensionId"));
  beat.extensionVersion = platform::json::string(o, QLatin1String("extensionVersion"));
  beat.rulesVersion = platform::json::integer(o, QLatin1String("rulesVersion"));
  return beat;
}

bool BrowserGuardBeat::save(const BrowserGuardBeat &beat, QString *error) {
  const QString path = filePath();
  // appSupportDirectory does not report a failed creation, so the folder is tested here to tell
  // that failure apart from a failed write.
  if (!QFileInfo(platform::Paths::ensureDir(QFileInfo(path).absolutePath())).isDir()) {
    if (error) *error = QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath());
    return false;
  }
  if (!platform::DocumentStore::writeAtomically(path, QJsonDocument(beat.toJson()).toJson(QJsonDocument::Compact))) {
    if (error) *error = QStringLiteral("cannot write %1").arg(path);
    return false;
  }
  return true;
}

std::optional<BrowserGuardBeat> BrowserGuardBeat::load() {
  const auto bytes = platform::DocumentStore::readBytes(filePath(), platform::store_limits::browserGuardHeartbeat);
  if (!bytes) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
  // Covers malformed JSON as well, since a failed parse yields a null document, which is not an
  // object.
  if (!doc.isObject()) return std::nullopt;
  return fromJson(doc.object());
}

}  // namespace vantry
