/*
 * Creates diagnostic events and converts them to and from JSON. The verdict travels as text:
 * rawValue writes it, and fromRaw looks for the verdict whose text is the same, so both directions
 * share one spelling. Decoding is all or nothing, with one check after the fields are read.
 */
#include "FilterDiagEvent.h"

#include "FilterJsonReader.h"

#include "platform/core/Json.h"

namespace vantry {

QString rawValue(FilterDiagEvent::Verdict verdict) {
  using V = FilterDiagEvent::Verdict;
  switch (verdict) {
    case V::blocked: return QStringLiteral("blocked");
    case V::forwarded: return QStringLiteral("forwarded");
    case V::captured: return QStringLiteral("captured");
    case V::answered: return QStringLiteral("answered");
    case V::noReply: return QStringLiteral("noReply");
    case V::droppedNonDNS: return QStringLiteral("droppedNonDNS");
    case V::droppedIPv6: return QStringLiteral("droppedIPv6");
    case V::parseFail: return QStringLiteral("parseFail");
  }
  return {};
}

template <>
std::optional<FilterDiagEvent::Verdict> fromRaw<FilterDiagEvent::Verdict>(const QString &raw) {
  // A new verdict needs a case in rawValue and a place in kAllVerdicts; left out of the array, it
  // would be written but refused on reading.
  for (FilterDiagEvent::Verdict v : FilterDiagEvent::kAllVerdicts)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

FilterDiagEvent FilterDiagEvent::make(platform::Date at, QString label, Verdict verdict, QString detail) {
  return {QUuid::createUuid(), at, std::move(label), verdict, std::move(detail)};
}

QJsonObject FilterDiagEvent::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("id"), platform::json::uuidText(id));
  o.insert(QLatin1String("at"), at.timeIntervalSinceReferenceDate());
  o.insert(QLatin1String("label"), label);
  o.insert(QLatin1String("verdict"), rawValue(verdict));
  o.insert(QLatin1String("detail"), detail);
  return o;
}

std::optional<FilterDiagEvent> FilterDiagEvent::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  FilterDiagEvent e;
  e.id = r.uuid(QLatin1String("id"));
  e.at = r.date(QLatin1String("at"));
  e.label = r.string(QLatin1String("label"));
  const auto verdict = fromRaw<Verdict>(r.string(QLatin1String("verdict")));
  e.detail = r.string(QLatin1String("detail"));
  // An unknown verdict is still a proper string, so r.ok() does not cover it and it needs its own
  // test.
  if (!r.ok() || !verdict) return std::nullopt;
  e.verdict = *verdict;
  return e;
}

}  // namespace vantry
