// Field reads for the QA tool's records, which tell "absent or null" apart
// from "present with the wrong type": some keys fail a record on the latter.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace shingles::fields {

// A list whose every element is text; none for anything else.
inline std::optional<QStringList> textList(const QJsonValue &v) {
  if (!v.isArray()) return std::nullopt;
  QStringList out;
  const QJsonArray a = v.toArray();
  out.reserve(a.size());
  for (const QJsonValue &e : a) {
    if (!e.isString()) return std::nullopt;
    out.push_back(e.toString());
  }
  return out;
}

inline QJsonArray toArray(const QStringList &list) { return QJsonArray::fromStringList(list); }

inline bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

// Text when text, none otherwise.
inline std::optional<QString> text(const QJsonObject &o, QLatin1StringView key) {
  const QJsonValue v = o.value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// Optional text that fails on another type: false when the value is neither
// absent, null nor text.
inline bool strictOptionalText(const QJsonObject &o, QLatin1StringView key, std::optional<QString> &out) {
  const QJsonValue v = o.value(key);
  if (absent(v)) return true;
  if (!v.isString()) return false;
  out = v.toString();
  return true;
}

inline void put(QJsonObject &o, QLatin1StringView key, const std::optional<QString> &v) {
  if (v) o.insert(key, *v);
}

}  // namespace shingles::fields
