/*
 * Reads typed values from one JSON object while keeping a single error text that decides whether
 * the reader is still good. The optional reads do the type checks; most required reads wrap them,
 * adding a failure for an absent key and a neutral value in place of nothing. Once an error is
 * set, the reads return early, so a caller can read a whole record in a row and test ok() once at
 * the end, before using any of the values.
 */
#include "JsonReader.h"

#include <QRegularExpression>

#include <cmath>

namespace platform::json {

QJsonValue dateValue(Date d, DateForm form) {
  if (form == DateForm::ReferenceSeconds) return d.timeIntervalSinceReferenceDate();
  // Both ISO forms are written alike, without a fraction; they differ only in what dateFromValue
  // accepts.
  return Iso8601::format(d, false);
}

std::optional<Date> dateFromValue(const QJsonValue &v, DateForm form) {
  switch (form) {
    case DateForm::ReferenceSeconds:
      if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
      return Date::fromReferenceSeconds(v.toDouble());
    case DateForm::Iso8601:
      if (!v.isString()) return std::nullopt;
      return Iso8601::parse(v.toString(), false);
    case DateForm::Iso8601Lenient:
      if (!v.isString()) return std::nullopt;
      return Iso8601::parseEither(v.toString());
  }
  return std::nullopt;
}

std::optional<QUuid> uuidFromText(const QString &text) {
  static const QRegularExpression re(
      QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
  // The shape is checked first because QUuid::fromString also takes other spellings, such as text
  // in braces.
  if (!re.match(text).hasMatch()) return std::nullopt;
  return QUuid::fromString(text);
}

Reader Reader::of(const QJsonValue &value, DateForm dates) {
  // A value that is not an object converts to an empty one, so the reader can be built first and
  // then marked as failed.
  Reader r(value.toObject(), dates);
  if (!value.isObject()) r.fail(QStringLiteral("expected an object"));
  return r;
}

void Reader::fail(const QString &message) {
  // The error text doubles as the failure flag, so an empty message is replaced; stored as it is,
  // it would leave ok() true. Later failures don't overwrite the first, which is usually the cause
  // of the rest.
  if (error_.isEmpty()) error_ = message.isEmpty() ? QStringLiteral("unreadable") : message;
}

bool Reader::absorb(const QString &nestedError) {
  if (!nestedError.isEmpty()) fail(nestedError);
  return ok();
}

bool Reader::has(QLatin1StringView key) const {
  // QJsonObject::value gives Undefined for an absent key, which is distinct from a stored null;
  // both count as not there.
  const QJsonValue v = object_.value(key);
  return !v.isUndefined() && !v.isNull();
}

QString Reader::at(QLatin1StringView key, const QString &message) {
  // An absent key "id" reads as "id": missing. When a nested decoder hands back such a text, the
  // outer key goes in front: "owner": "id": missing.
  return QStringLiteral("\"%1\": %2").arg(key).arg(message);
}
void Reader::missing(QLatin1StringView key) { fail(at(key, QStringLiteral("missing"))); }
void Reader::wrongType(QLatin1StringView key, const char *expected) {
  fail(at(key, QStringLiteral("expected %1").arg(QLatin1String(expected))));
}

std::optional<QString> Reader::optString(QLatin1StringView key) {
  if (!ok() || !has(key)) return std::nullopt;
  const QJsonValue v = object_.value(key);
  // The comma operator records the failure and then returns nothing, in one statement.
  if (!v.isString()) return wrongType(key, "text"), std::nullopt;
  return v.toString();
}

std::optional<double> Reader::optNumber(QLatin1StringView key) {
  if (!ok() || !has(key)) return std::nullopt;
  const QJsonValue v = object_.value(key);
  if (!v.isDouble()) return wrongType(key, "number"), std::nullopt;
  return v.toDouble();
}

std::optional<qint64> Reader::optInteger(QLatin1StringView key) {
  if (!ok() || !has(key)) return std::nullopt;
  const QJsonValue v = object_.value(key);
  const double d = v.toDouble();
  if (!v.isDouble() || !std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.007199254740992e15)
    return wrongType(key, "whole number"), std::nullopt;
  return qint64(d);
}

std::optional<bool> Reader::optBoolean(QLatin1StringView key) {
  if (!ok() || !has(key)) return std::nullopt;
  const QJsonValue v = object_.value(key);
  if (!v.isBool()) return wrongType(key, "boolean"), std::nullopt;
  return v.toBool();
}

std::optional<Date> Reader::optDate(QLatin1StringView key) {
  if (!ok() || !has(key)) return std::nullopt;
  const auto d = dateFromValue(object_.value(key), dates_);
  if (!d)
    return wrongType(key, dates_ == DateForm::ReferenceSeconds ? "date number" : "ISO-8601 date"),
           std::nullopt;
  return d;
}

std::optional<QUuid> Reader::optUuid(QLatin1StringView key) {
  if (!ok() || !has(key)) return std::nullopt;
  const QJsonValue v = object_.value(key);
  const auto u = v.isString() ? uuidFromText(v.toString()) : std::nullopt;
  if (!u) return wrongType(key, "UUID text"), std::nullopt;
  return u;
}

std::optional<QJsonArray> Reader::optArray(QLatin1StringView key) {
  if (!ok() || !has(key)) return std::nullopt;
  const QJsonValue v = object_.value(key);
  if (!v.isArray()) return wrongType(key, "array"), std::nullopt;
  return v.toArray();
}

std::optional<std::vector<QString>> Reader::optStringList(QLatin1StringView key) {
  // An absent key and a value that is not an array both end here; in the second case optArray has
  // already recorded the failure.
  const auto a = optArray(key);
  if (!a) return std::nullopt;
  std::vector<QString> out;
  for (const QJsonValue &v : *a) {
    // One element of another type fails the whole read, unlike stringList, which skips it.
    if (!v.isString()) return wrongType(key, "array of text"), std::nullopt;
    out.push_back(v.toString());
  }
  return out;
}

// An absent key is recorded as missing first; the optional read then sees the failure and returns
// nothing, so the neutral value results. A present value of the wrong type is reported by the
// optional read itself. A returned 0 or false may therefore be real or neutral, and only ok()
// tells which.
#define VANTRY_REQUIRED(Type, name, opt, neutral) \
  Type Reader::name(QLatin1StringView key) {      \
    if (ok() && !has(key)) missing(key);          \
    return opt(key).value_or(neutral);            \
  }
VANTRY_REQUIRED(QString, string, optString, QString())
VANTRY_REQUIRED(double, number, optNumber, 0.0)
VANTRY_REQUIRED(qint64, integer, optInteger, 0)
VANTRY_REQUIRED(bool, boolean, optBoolean, false)
VANTRY_REQUIRED(Date, date, optDate, Date())
VANTRY_REQUIRED(QUuid, uuid, optUuid, QUuid())
VANTRY_REQUIRED(QJsonArray, array, optArray, QJsonArray())
#undef VANTRY_REQUIRED

QJsonObject Reader::object(QLatin1StringView key) {
  // No optional read exists for objects, so this one makes the same checks itself, in the same
  // order: earlier failure, absence, then type.
  if (!ok()) return {};
  if (!has(key)) return missing(key), QJsonObject();
  const QJsonValue v = object_.value(key);
  if (!v.isObject()) return wrongType(key, "object"), QJsonObject();
  return v.toObject();
}

}  // namespace platform::json
