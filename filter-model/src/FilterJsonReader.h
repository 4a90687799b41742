// Strict decoding shared by every filter record: a required key that is
// missing, null or of the wrong JSON type fails the record, and an optional key
// that is missing or null is absent (one of the wrong type still fails). The
// app and the daemon decode through this one reader so both sides agree.
#pragma once

#include "platform/core/Date.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry::filter_json {

// How a record's instants travel: seconds since 2001-01-01 (the default coder)
// or ISO-8601 text in UTC with whole seconds (the uptime file).
enum class DateForm { Reference, Iso8601 };

class Reader {
 public:
  explicit Reader(const QJsonObject &object, DateForm dates = DateForm::Reference)
      : o_(object), dates_(dates) {}

  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  DateForm dateForm() const { return dates_; }
  const QJsonObject &object() const { return o_; }
  // Present and not null.
  bool has(QLatin1StringView key) const;

  QString string(QLatin1StringView key);
  std::optional<QString> optString(QLatin1StringView key);
  double number(QLatin1StringView key);
  std::optional<double> optNumber(QLatin1StringView key);
  qint64 integer(QLatin1StringView key);
  std::optional<qint64> optInteger(QLatin1StringView key);
  bool boolean(QLatin1StringView key);
  std::optional<bool> optBool(QLatin1StringView key);
  platform::Date date(QLatin1StringView key);
  std::optional<platform::Date> optDate(QLatin1StringView key);
  QUuid uuid(QLatin1StringView key);
  std::optional<QUuid> optUuid(QLatin1StringView key);
  QByteArray base64(QLatin1StringView key);
  std::optional<QByteArray> optBase64(QLatin1StringView key);
  std::vector<QString> strings(QLatin1StringView key);
  std::optional<std::vector<QString>> optStrings(QLatin1StringView key);
  QJsonArray array(QLatin1StringView key);
  std::optional<QJsonArray> optArray(QLatin1StringView key);
  QJsonObject object(QLatin1StringView key);
  std::optional<QJsonObject> optObject(QLatin1StringView key);

  // Every element must decode; one that does not fails the record.
  template <class T, class F>
  std::vector<T> list(const QJsonArray &array, F decode) {
    std::vector<T> out;
    out.reserve(size_t(array.size()));
    for (const QJsonValue &v : array) {
      if (!v.isObject()) { fail(); return {}; }
      std::optional<T> item = decode(v.toObject());
      if (!item) { fail(); return {}; }
      out.push_back(std::move(*item));
    }
    return out;
  }

 private:
  std::optional<platform::Date> dateValue(const QJsonValue &v);
  QJsonObject o_;
  DateForm dates_;
  bool ok_ = true;
};

// Writes an instant in the given form.
QJsonValue dateValue(platform::Date d, DateForm form);
void putDate(QJsonObject &o, QLatin1StringView key, const std::optional<platform::Date> &d,
             DateForm form = DateForm::Reference);
// A whole number as JSON (a double underneath, exact up to 2^53).
inline QJsonValue intValue(qint64 v) { return QJsonValue(double(v)); }
QJsonArray stringArray(const std::vector<QString> &strings);
// The object of a compact JSON document, or nothing.
std::optional<QJsonObject> parseObject(const QByteArray &bytes);
std::optional<QJsonArray> parseArray(const QByteArray &bytes);

}  // namespace vantry::filter_json
