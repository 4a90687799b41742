// Strict keyed reading for records whose stored form fails as a whole when a
// value is malformed: an absent or null key is "not there" (optional reads give
// nothing, required reads fail), a present value of the wrong type always fails.
// The first failure is kept with its message; later reads after a failure are
// harmless and return neutral values. Dates follow the form of the document
// that holds the record.
#pragma once

#include "Date.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace platform::json {

enum class DateForm {
  ReferenceSeconds,  // a number of seconds since 2001-01-01 (a coder's default form)
  Iso8601,           // internet date-time in whole seconds, "Z"; read strictly without a fraction
  Iso8601Lenient,    // written like Iso8601; read with or without a fraction (backend rows)
};

QJsonValue dateValue(Date d, DateForm form);
std::optional<Date> dateFromValue(const QJsonValue &v, DateForm form);
// A UUID as 36-character hyphenated text in either letter case (no braces).
std::optional<QUuid> uuidFromText(const QString &text);

class Reader {
 public:
  explicit Reader(const QJsonObject &object, DateForm dates = DateForm::Iso8601)
      : object_(object), dates_(dates) {}
  // Fails unless the value is an object.
  static Reader of(const QJsonValue &value, DateForm dates = DateForm::Iso8601);

  const QJsonObject &object() const { return object_; }
  DateForm dateForm() const { return dates_; }
  bool ok() const { return error_.isEmpty(); }
  const QString &error() const { return error_; }
  void fail(const QString &message);
  // Copies a nested reader's failure (if any) into this one.
  bool absorb(const QString &nestedError);

  // Present and not null.
  bool has(QLatin1StringView key) const;
  QJsonValue value(QLatin1StringView key) const { return object_.value(key); }

  QString string(QLatin1StringView key);
  double number(QLatin1StringView key);
  qint64 integer(QLatin1StringView key);
  bool boolean(QLatin1StringView key);
  Date date(QLatin1StringView key);
  QUuid uuid(QLatin1StringView key);
  QJsonObject object(QLatin1StringView key);
  QJsonArray array(QLatin1StringView key);

  std::optional<QString> optString(QLatin1StringView key);
  std::optional<double> optNumber(QLatin1StringView key);
  std::optional<qint64> optInteger(QLatin1StringView key);
  std::optional<bool> optBoolean(QLatin1StringView key);
  std::optional<Date> optDate(QLatin1StringView key);
  std::optional<QUuid> optUuid(QLatin1StringView key);
  std::optional<QJsonArray> optArray(QLatin1StringView key);
  std::optional<std::vector<QString>> optStringList(QLatin1StringView key);

  // A nested value read by `decode(const QJsonValue &, QString *error) -> std::optional<T>`.
  template <class T, class F>
  std::optional<T> nested(QLatin1StringView key, F decode, bool required) {
    if (!ok()) return std::nullopt;
    if (!has(key)) {
      if (required) missing(key);
      return std::nullopt;
    }
    QString err;
    std::optional<T> v = decode(object_.value(key), &err);
    if (!v) fail(at(key, err.isEmpty() ? QStringLiteral("unreadable value") : err));
    return v;
  }
  // An array whose every element must decode (one bad element fails the read).
  template <class T, class F>
  std::optional<std::vector<T>> list(QLatin1StringView key, F decode, bool required) {
    if (!ok()) return std::nullopt;
    if (!has(key)) {
      if (required) missing(key);
      return std::nullopt;
    }
    const QJsonValue v = object_.value(key);
    if (!v.isArray()) {
      wrongType(key, "array");
      return std::nullopt;
    }
    std::vector<T> out;
    const QJsonArray a = v.toArray();
    out.reserve(size_t(a.size()));
    for (qsizetype i = 0; i < a.size(); ++i) {
      QString err;
      std::optional<T> item = decode(a.at(i), &err);
      if (!item) {
        fail(at(key,
                QStringLiteral("[%1]: %2").arg(i).arg(err.isEmpty() ? QStringLiteral("unreadable") : err)));
        return std::nullopt;
      }
      out.push_back(std::move(*item));
    }
    return out;
  }

 private:
  void missing(QLatin1StringView key);
  void wrongType(QLatin1StringView key, const char *expected);
  static QString at(QLatin1StringView key, const QString &message);
  QJsonObject object_;
  DateForm dates_;
  QString error_;
};

}  // namespace platform::json
