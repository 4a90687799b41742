#include "FilterJsonReader.h"

#include "platform/core/Json.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace vantry::filter_json {

namespace {
bool isWholeNumber(const QJsonValue &v) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  return std::isfinite(d) && std::floor(d) == d && std::fabs(d) <= 9.007199254740992e15;
}
bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }
}  // namespace

bool Reader::has(QLatin1StringView key) const { return !absent(o_.value(key)); }

QString Reader::string(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (!v.isString()) { fail(); return {}; }
  return v.toString();
}

std::optional<QString> Reader::optString(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  if (!v.isString()) { fail(); return std::nullopt; }
  return v.toString();
}

double Reader::number(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (!v.isDouble()) { fail(); return 0; }
  return v.toDouble();
}

std::optional<double> Reader::optNumber(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  if (!v.isDouble()) { fail(); return std::nullopt; }
  return v.toDouble();
}

qint64 Reader::integer(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (!isWholeNumber(v)) { fail(); return 0; }
  return qint64(v.toDouble());
}

std::optional<qint64> Reader::optInteger(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  if (!isWholeNumber(v)) { fail(); return std::nullopt; }
  return qint64(v.toDouble());
}

bool Reader::boolean(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (!v.isBool()) { fail(); return false; }
  return v.toBool();
}

std::optional<bool> Reader::optBool(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  if (!v.isBool()) { fail(); return std::nullopt; }
  return v.toBool();
}

std::optional<platform::Date> Reader::dateValue(const QJsonValue &v) {
  if (dates_ == DateForm::Reference) {
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
    return platform::Date::fromReferenceSeconds(v.toDouble());
  }
  if (!v.isString()) return std::nullopt;
  return platform::Iso8601::parseEither(v.toString());
}

platform::Date Reader::date(QLatin1StringView key) {
  const auto d = dateValue(o_.value(key));
  if (!d) { fail(); return {}; }
  return *d;
}

std::optional<platform::Date> Reader::optDate(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  const auto d = dateValue(v);
  if (!d) fail();
  return d;
}

namespace {
std::optional<QUuid> uuidFromText(const QString &text) {
  // Only the canonical 36-character form, in either case.
  if (text.size() != 36) return std::nullopt;
  const QUuid u = QUuid::fromString(text);
  if (u.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")) return std::nullopt;
  return u;
}
}  // namespace

QUuid Reader::uuid(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  const auto u = v.isString() ? uuidFromText(v.toString()) : std::nullopt;
  if (!u) { fail(); return {}; }
  return *u;
}

std::optional<QUuid> Reader::optUuid(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  const auto u = v.isString() ? uuidFromText(v.toString()) : std::nullopt;
  if (!u) fail();
  return u;
}

namespace {
std::optional<QByteArray> base64Value(const QJsonValue &v) {
  if (!v.isString()) return std::nullopt;
  const auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return std::nullopt;
  return *r;
}
}  // namespace

QByteArray Reader::base64(QLatin1StringView key) {
  const auto b = base64Value(o_.value(key));
  if (!b) { fail(); return {}; }
  return *b;
}

std::optional<QByteArray> Reader::optBase64(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  const auto b = base64Value(v);
  if (!b) fail();
  return b;
}

namespace {
std::optional<std::vector<QString>> stringsValue(const QJsonValue &v) {
  if (!v.isArray()) return std::nullopt;
  std::vector<QString> out;
  const QJsonArray a = v.toArray();
  out.reserve(size_t(a.size()));
  for (const QJsonValue &e : a) {
    if (!e.isString()) return std::nullopt;
    out.push_back(e.toString());
  }
  return out;
}
}  // namespace

std::vector<QString> Reader::strings(QLatin1StringView key) {
  auto s = stringsValue(o_.value(key));
  if (!s) { fail(); return {}; }
  return std::move(*s);
}

std::optional<std::vector<QString>> Reader::optStrings(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  auto s = stringsValue(v);
  if (!s) fail();
  return s;
}

QJsonArray Reader::array(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (!v.isArray()) { fail(); return {}; }
  return v.toArray();
}

std::optional<QJsonArray> Reader::optArray(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  if (!v.isArray()) { fail(); return std::nullopt; }
  return v.toArray();
}

QJsonObject Reader::object(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (!v.isObject()) { fail(); return {}; }
  return v.toObject();
}

std::optional<QJsonObject> Reader::optObject(QLatin1StringView key) {
  const QJsonValue v = o_.value(key);
  if (absent(v)) return std::nullopt;
  if (!v.isObject()) { fail(); return std::nullopt; }
  return v.toObject();
}

QJsonValue dateValue(platform::Date d, DateForm form) {
  if (form == DateForm::Reference) return d.timeIntervalSinceReferenceDate();
  return platform::Iso8601::format(d, false);
}

void putDate(QJsonObject &o, QLatin1StringView key, const std::optional<platform::Date> &d, DateForm form) {
  if (d) o.insert(key, dateValue(*d, form));
}

QJsonArray stringArray(const std::vector<QString> &strings) {
  QJsonArray a;
  for (const QString &s : strings) a.append(s);
  return a;
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes) {
  const auto doc = platform::json::parse(bytes);
  if (!doc || !doc->isObject()) return std::nullopt;
  return doc->object();
}

std::optional<QJsonArray> parseArray(const QByteArray &bytes) {
  const auto doc = platform::json::parse(bytes);
  if (!doc || !doc->isArray()) return std::nullopt;
  return doc->array();
}

}  // namespace vantry::filter_json
