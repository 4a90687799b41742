// Strict decoding shared by every filter record: a required key that is
// missing, null or of the wrong JSON type fails the record, and an optional key
// that is missing or null is absent (one of the wrong type still fails). The
// app and the daemon decode through this one reader so both sides agree. It is
// the platform's strict reader with the filter's date forms and a few extras.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace vantry::filter_json {

// How a record's instants travel: seconds since 2001-01-01 (the default coder)
// or ISO-8601 text in UTC with whole seconds (the uptime file; read with or
// without a fraction).
enum class DateForm { Reference, Iso8601 };

platform::json::DateForm platformDateForm(DateForm form);

class Reader : public platform::json::Reader {
 public:
  explicit Reader(const QJsonObject &object, DateForm dates = DateForm::Reference)
      : platform::json::Reader(object, platformDateForm(dates)) {}

  using platform::json::Reader::fail;
  using platform::json::Reader::list;
  using platform::json::Reader::object;
  void fail() { platform::json::Reader::fail(QStringLiteral("unreadable")); }

  std::optional<bool> optBool(QLatin1StringView key) { return optBoolean(key); }
  QByteArray base64(QLatin1StringView key);
  std::optional<QByteArray> optBase64(QLatin1StringView key);
  std::vector<QString> strings(QLatin1StringView key);
  std::optional<std::vector<QString>> optStrings(QLatin1StringView key) { return optStringList(key); }
  std::optional<QJsonObject> optObject(QLatin1StringView key);

  // Every element must be an object that decodes; one that does not fails the record.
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

// A list of names written in place of the object's member under `key`.
struct ListMember {
  QLatin1StringView key;
  const std::vector<QString> *names;
};
// The compact JSON QJsonDocument writes for `object` with each list in place
// of its member (which must exist; its value is ignored), byte for byte, but
// without a QJsonValue per name: a million names take seconds that way.
QByteArray compactWithLists(const QJsonObject &object, std::initializer_list<ListMember> lists);
// The same document cut where the list under `gap` goes (its names written
// by appendList): head + list + tail is what compactWithLists gives. One large
// list can so be written once into two documents.
std::pair<QByteArray, QByteArray> compactAroundList(const QJsonObject &object, std::initializer_list<ListMember> lists,
                                                    QLatin1StringView gap);
void appendList(QByteArray &out, const std::vector<QString> &names);
// Appends the base64 of `bytes` (standard alphabet, padded) as toBase64 gives it.
void appendBase64(QByteArray &out, const QByteArray &bytes);
// The base64 of the pieces joined, without joining them.
void appendBase64(QByteArray &out, std::initializer_list<QByteArrayView> pieces);

}  // namespace vantry::filter_json
