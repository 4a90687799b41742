/*
 * Turns a captured domain into a JSON object and back; the optional kind is spelled in rawValue
 * alone, and reading gives either a whole record or nothing.
 */
#include "CapturedDomain.h"

#include "FilterJsonReader.h"

namespace vantry {

QString rawValue(CapturedDomain::Kind kind) {
  switch (kind) {
    case CapturedDomain::Kind::site: return QStringLiteral("site");
    case CapturedDomain::Kind::unparsed: return QStringLiteral("unparsed");
    case CapturedDomain::Kind::permaBlocked: return QStringLiteral("permaBlocked");
  }
  return {};
}

template <>
std::optional<CapturedDomain::Kind> fromRaw<CapturedDomain::Kind>(const QString &raw) {
  // Matching through rawValue keeps one spelling for both directions. A new kind must join this
  // list as well as the switch, or its records could be written but not read back.
  for (auto k : {CapturedDomain::Kind::site, CapturedDomain::Kind::unparsed, CapturedDomain::Kind::permaBlocked})
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

QJsonObject CapturedDomain::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("domain"), domain);
  o.insert(QLatin1String("count"), filter_json::intValue(count));
  o.insert(QLatin1String("firstSeen"), firstSeen.timeIntervalSinceReferenceDate());
  o.insert(QLatin1String("lastSeen"), lastSeen.timeIntervalSinceReferenceDate());
  if (kind) o.insert(QLatin1String("kind"), rawValue(*kind));
  return o;
}

std::optional<CapturedDomain> CapturedDomain::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  CapturedDomain d;
  d.domain = r.string(QLatin1String("domain"));
  d.count = r.integer(QLatin1String("count"));
  d.firstSeen = r.date(QLatin1String("firstSeen"));
  d.lastSeen = r.date(QLatin1String("lastSeen"));
  if (const auto kind = r.optString(QLatin1String("kind"))) {
    d.kind = fromRaw<Kind>(*kind);
    // An absent kind stays unset, but an unknown one, such as "Site", rejects the whole record.
    if (!d.kind) return std::nullopt;
  }
  if (!r.ok()) return std::nullopt;
  return d;
}

}  // namespace vantry
