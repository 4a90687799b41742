// Small helpers that keep each record's JSON coding short: optional reads that
// tolerate a missing or mistyped key, writes that omit absent values, and list
// decoding that skips an unreadable record instead of losing the rest.
#pragma once

#include "Date.h"
#include "Log.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace platform::json {

std::optional<QString> string(const QJsonObject &o, QLatin1StringView key);
std::optional<double> number(const QJsonObject &o, QLatin1StringView key);
// Integers accept whole numbers only (3.0 yes, 3.5 no), as a strict decoder would.
std::optional<qint64> integer(const QJsonObject &o, QLatin1StringView key);
std::optional<int> int32(const QJsonObject &o, QLatin1StringView key);
std::optional<bool> boolean(const QJsonObject &o, QLatin1StringView key);
std::optional<QJsonObject> object(const QJsonObject &o, QLatin1StringView key);
std::optional<QJsonArray> array(const QJsonObject &o, QLatin1StringView key);
std::optional<QUuid> uuid(const QJsonObject &o, QLatin1StringView key);
std::vector<QString> stringList(const QJsonObject &o, QLatin1StringView key);
// A date in the coder's default form: a number of seconds since 2001-01-01.
std::optional<Date> referenceDate(const QJsonObject &o, QLatin1StringView key);
// A date as ISO-8601 text (fraction first, then without).
std::optional<Date> isoDate(const QJsonObject &o, QLatin1StringView key);

// Writes that skip absent values.
inline void put(QJsonObject &o, QLatin1StringView key, const std::optional<QString> &v) {
  if (v) o.insert(key, *v);
}
inline void put(QJsonObject &o, QLatin1StringView key, const std::optional<double> &v) {
  if (v) o.insert(key, *v);
}
inline void put(QJsonObject &o, QLatin1StringView key, const std::optional<int> &v) {
  if (v) o.insert(key, *v);
}
inline void put(QJsonObject &o, QLatin1StringView key, const std::optional<qint64> &v) {
  if (v) o.insert(key, double(*v));
}
inline void put(QJsonObject &o, QLatin1StringView key, const std::optional<bool> &v) {
  if (v) o.insert(key, *v);
}
void putReferenceDate(QJsonObject &o, QLatin1StringView key, const std::optional<Date> &d);
void putIsoDate(QJsonObject &o, QLatin1StringView key, const std::optional<Date> &d,
                bool fractionalSeconds = false);
QJsonArray toArray(const std::vector<QString> &strings);
// Upper-case hyphenated text, as the original writes a UUID.
QString uuidText(const QUuid &u);

// Decodes each element with `decode` (returning std::optional<T>); an element that
// does not decode is skipped and logged, the others are kept.
template <class T, class F>
std::vector<T> decodeList(const QJsonArray &array, F decode, const char *what = "record") {
  std::vector<T> out;
  out.reserve(size_t(array.size()));
  int skipped = 0;
  for (const QJsonValue &v : array) {
    std::optional<T> item = decode(v);
    if (item) out.push_back(std::move(*item));
    else ++skipped;
  }
  if (skipped)
    logWarning(QStringLiteral("skipped %1 unreadable %2(s)").arg(skipped).arg(QLatin1String(what)));
  return out;
}

template <class T, class F>
QJsonArray encodeList(const std::vector<T> &items, F encode) {
  QJsonArray a;
  for (const T &item : items) a.append(encode(item));
  return a;
}

// Parses bytes into an object or array document; nullopt when they are not JSON.
std::optional<QJsonDocument> parse(const QByteArray &bytes);
QByteArray compact(const QJsonObject &o);
QByteArray compact(const QJsonArray &a);

}  // namespace platform::json
