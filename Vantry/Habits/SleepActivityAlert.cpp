/*
 * Keeps a small JSON record on disk in step with the sleep window the caller passes, and reads a
 * switch from a second file beside it. Syncing reads the stored record first and writes or deletes
 * only when there is something to change. Both take the folder as an optional; without one,
 * syncing does nothing and the switch reads as on.
 */
#include "SleepActivityAlert.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"

#include <QFile>

namespace vantry {

QJsonObject SleepActivityAlert::Config::toJson() const {
  return QJsonObject{{QStringLiteral("userId"), userId},
                     {QStringLiteral("bedtime"), bedtime},
                     {QStringLiteral("wakeTime"), wakeTime}};
}

// A record counts only when all three texts are there. toObject() gives an empty object for any
// other kind of value, so the reads can come before the isObject() test.
std::optional<SleepActivityAlert::Config> SleepActivityAlert::Config::fromJson(const QJsonValue &value) {
  const QJsonObject o = value.toObject();
  const auto user = platform::json::string(o, QLatin1StringView("userId"));
  const auto bed = platform::json::string(o, QLatin1StringView("bedtime"));
  const auto wake = platform::json::string(o, QLatin1StringView("wakeTime"));
  if (!value.isObject() || !user || !bed || !wake) return std::nullopt;
  return Config{*user, *bed, *wake};
}

std::optional<QString> SleepActivityAlert::directoryURL() {
  return platform::Paths::appSupportDir() + QStringLiteral("/group.com.vantry.filter/sleep-activity-alert");
}

// Only a real JSON boolean can turn this off: a value of 0 or "false" under the key still reads as
// true.
bool SleepActivityAlert::isEnabled(const QString &key, const std::optional<QString> &directory) {
  if (!directory) return true;
  const auto bytes = platform::DocumentStore::readBytes(*directory + QStringLiteral("/prefs.json"), platform::store_limits::sleepAlert);
  if (!bytes) return true;
  const auto doc = platform::json::parse(*bytes);
  if (!doc || !doc->isObject()) return true;
  const QJsonValue v = doc->object().value(key);
  return v.isBool() ? v.toBool() : true;
}

void SleepActivityAlert::syncConfig(const std::optional<Config> &config, const std::optional<QString> &directory) {
  if (!directory) return;
  const QString file = *directory + QStringLiteral("/config.json");
  const std::optional<QByteArray> bytes = platform::DocumentStore::readBytes(file, platform::store_limits::sleepAlert);
  // Stays empty for a missing file, for bytes that do not parse and for an object that lacks a
  // field.
  std::optional<Config> stored;
  if (bytes)
    if (const auto doc = platform::json::parse(*bytes)) stored = Config::fromJson(doc->object());
  // An empty optional differs from any config, so one comparison covers both a first write and a
  // changed record, while an equal record causes no write.
  if (config) {
    // A record that does not read as one is replaced.
    if (stored != config) writeConfig(*config, file);
  } else if (stored) {
    // A file that holds no record counts as none and is left as it is.
    QFile::remove(file);
  }
}

void SleepActivityAlert::writeConfig(const Config &config, const QString &file) {
  platform::DocumentStore::writeAtomically(file, platform::json::compact(config.toJson()));
}

}  // namespace vantry
