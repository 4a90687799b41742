/*
 * Wraps a date in a one-key JSON object to pass through UserDefaults, and reads back only that
 * exact shape with a finite number.
 */
#include "UserDefaultsDate.h"

#include <QJsonObject>

#include <cmath>

namespace platform::defaults {

namespace {
const QLatin1String kDateTag("$date");
}

QJsonValue dateValue(Date date) { return QJsonObject{{kDateTag, date.timeIntervalSinceReferenceDate()}}; }

std::optional<Date> dateFrom(const QJsonValue &value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  // Extra keys mean some other object: {"$date": 5, "x": 1} is not read as a date.
  if (o.size() != 1) return std::nullopt;
  const QJsonValue seconds = o.value(kDateTag);
  if (!seconds.isDouble() || !std::isfinite(seconds.toDouble())) return std::nullopt;
  return Date::fromReferenceSeconds(seconds.toDouble());
}

void setDate(UserDefaults &defaults, const QString &key, Date date) { defaults.set(key, dateValue(date)); }

std::optional<Date> date(const UserDefaults &defaults, const QString &key) { return dateFrom(defaults.value(key)); }

}  // namespace platform::defaults
