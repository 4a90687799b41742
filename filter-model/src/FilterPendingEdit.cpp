/*
 * Converts pending list edits to and from JSON and gives each one a text id. The kind's raw text
 * is the shared piece: it is the prefix of the id and the "kind" field of the JSON. Reading turns
 * that text back into a kind first and refuses the object if it can't.
 */
#include "FilterPendingEdit.h"

namespace vantry {

QString rawValue(FilterPendingEdit::Kind kind) {
  switch (kind) {
    case FilterPendingEdit::Kind::allowDomain: return QStringLiteral("allowDomain");
    case FilterPendingEdit::Kind::unblockDomain: return QStringLiteral("unblockDomain");
    case FilterPendingEdit::Kind::removeBundle: return QStringLiteral("removeBundle");
  }
  return {};
}

template <>
std::optional<FilterPendingEdit::Kind> fromRaw<FilterPendingEdit::Kind>(const QString &raw) {
  // Matches by calling rawValue, so both directions share one spelling. A new kind must join this
  // list too, or it would be written but never read back.
  for (auto k : {FilterPendingEdit::Kind::allowDomain, FilterPendingEdit::Kind::unblockDomain,
                 FilterPendingEdit::Kind::removeBundle})
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

QString FilterPendingEdit::id() const { return rawValue(kind) + QLatin1Char(':') + value; }

QJsonObject FilterPendingEdit::toJson(filter_json::DateForm dates) const {
  QJsonObject o;
  o.insert(QLatin1String("kind"), rawValue(kind));
  o.insert(QLatin1String("value"), value);
  o.insert(QLatin1String("landsAt"), filter_json::dateValue(landsAt, dates));
  return o;
}

std::optional<FilterPendingEdit> FilterPendingEdit::fromJson(const QJsonObject &o, filter_json::DateForm dates) {
  filter_json::Reader r(o, dates);
  FilterPendingEdit e;
  const auto kind = fromRaw<Kind>(r.string(QLatin1String("kind")));
  if (!kind) return std::nullopt;
  e.kind = *kind;
  e.value = r.string(QLatin1String("value"));
  e.landsAt = r.date(QLatin1String("landsAt"));
  // Checked once, after the last read, so a half-filled edit is never returned.
  if (!r.ok()) return std::nullopt;
  return e;
}

}  // namespace vantry
