/*
 * Reads single keys out of a JSON object by checking the value's type before converting it, so a
 * missing key and a mistyped one both come back as nullopt. The narrower readers build on the
 * plain ones: int32 on integer, uuid and isoDate on string, referenceDate on number. The functions
 * share no state and report no reason for a refusal.
 */
#include "Json.h"

#include <cmath>

namespace platform::json {

std::optional<QString> string(const QJsonObject &o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

std::optional<double> number(const QJsonObject &o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (!v.isDouble()) return std::nullopt;
  return v.toDouble();
}

std::optional<qint64> integer(const QJsonObject &o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // Beyond 2^53 a double can no longer hold each whole number, so larger values are refused rather
  // than returned rounded. The bound itself passes, and it keeps the cast to qint64 in range.
  if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.007199254740992e15)
    return std::nullopt;
  return qint64(d);
}

std::optional<int> int32(const QJsonObject &o, QLatin1StringView key) {
  const auto v = integer(o, key);
  // The range is checked before narrowing: 2147483648 gives nullopt instead of wrapping to a
  // negative number.
  if (!v || *v > INT32_MAX || *v < INT32_MIN) return std::nullopt;
  return int(*v);
}

std::optional<bool> boolean(const QJsonObject &o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (!v.isBool()) return std::nullopt;
  return v.toBool();
}

std::optional<QJsonObject> object(const QJsonObject &o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (!v.isObject()) return std::nullopt;
  return v.toObject();
}

std::optional<QJsonArray> array(const QJsonObject &o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (!v.isArray()) return std::nullopt;
  return v.toArray();
}

std::optional<QUuid> uuid(const QJsonObject &o, QLatin1StringView key) {
  const auto s = string(o, key);
  if (!s) return std::nullopt;
  const QUuid u = QUuid::fromString(*s);
  // QUuid::fromString answers unreadable text with the null UUID, so a null result counts only
  // when the text really spells it out.
  if (u.isNull() && *s != QStringLiteral("00000000-0000-0000-0000-000000000000")) return std::nullopt;
  return u;
}

std::vector<QString> stringList(const QJsonObject &o, QLatin1StringView key) {
  std::vector<QString> out;
  // A missing or mistyped key converts to an empty array, so the result is then an empty list.
  // Elements that are not text are dropped without a log entry: ["a", 1, "b"] gives a and b.
  for (const QJsonValue &v : o.value(key).toArray())
    if (v.isString()) out.push_back(v.toString());
  return out;
}

std::optional<Date> referenceDate(const QJsonObject &o, QLatin1StringView key) {
  const auto n = number(o, key);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return Date::fromReferenceSeconds(*n);
}

std::optional<Date> isoDate(const QJsonObject &o, QLatin1StringView key) {
  const auto s = string(o, key);
  if (!s) return std::nullopt;
  return Iso8601::parseEither(*s);
}

void putReferenceDate(QJsonObject &o, QLatin1StringView key, const std::optional<Date> &d) {
  // Without a date the object is left as it is, including a value the key already held.
  if (d) o.insert(key, d->timeIntervalSinceReferenceDate());
}

void putIsoDate(QJsonObject &o, QLatin1StringView key, const std::optional<Date> &d,
                bool fractionalSeconds) {
  if (d) o.insert(key, Iso8601::format(*d, fractionalSeconds));
}

QJsonArray toArray(const std::vector<QString> &strings) {
  QJsonArray a;
  for (const QString &s : strings) a.append(s);
  return a;
}

// QUuid writes its hex digits in lower case, hence the conversion.
QString uuidText(const QUuid &u) { return u.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QJsonDocument> parse(const QByteArray &bytes) {
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || doc.isNull()) return std::nullopt;
  return doc;
}

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray compact(const QJsonArray &a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

}  // namespace platform::json
