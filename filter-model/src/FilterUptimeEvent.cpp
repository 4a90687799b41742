/*
 * Converts an uptime event to and from JSON in a date form the caller picks, and wraps that as
 * single lines of text. The line methods both fix the form to ISO-8601, so they must change
 * together.
 */
#include "FilterUptimeEvent.h"

#include "platform/core/Json.h"

#include <QJsonDocument>

namespace vantry {

QJsonObject FilterUptimeEvent::toJson(filter_json::DateForm dates) const {
  QJsonObject o;
  o.insert(QLatin1String("id"), platform::json::uuidText(id));
  o.insert(QLatin1String("userId"), userId);
  o.insert(QLatin1String("deviceId"), deviceId);
  o.insert(QLatin1String("platform"), platform);
  o.insert(QLatin1String("kind"), rawValue(kind));
  if (stopReason) o.insert(QLatin1String("stopReason"), rawValue(*stopReason));
  o.insert(QLatin1String("clientAt"), filter_json::dateValue(clientAt, dates));
  return o;
}

std::optional<FilterUptimeEvent> FilterUptimeEvent::fromJson(const QJsonObject &o, filter_json::DateForm dates) {
  filter_json::Reader r(o, dates);
  FilterUptimeEvent e;
  e.id = r.uuid(QLatin1String("id"));
  e.userId = r.string(QLatin1String("userId"));
  e.deviceId = r.string(QLatin1String("deviceId"));
  e.platform = r.string(QLatin1String("platform"));
  const auto kind = fromRaw<FilterEventKind>(r.string(QLatin1String("kind")));
  if (!kind) return std::nullopt;
  e.kind = *kind;
  // A missing reason is accepted, but a reason text that names no known reason rejects the event
  // instead of dropping just the reason.
  if (const auto reason = r.optString(QLatin1String("stopReason"))) {
    e.stopReason = fromRaw<FilterStopReason>(*reason);
    if (!e.stopReason) return std::nullopt;
  }
  e.clientAt = r.date(QLatin1String("clientAt"));
  if (!r.ok()) return std::nullopt;
  return e;
}

QByteArray FilterUptimeEvent::uptimeLine() const {
  // Compact output has no line breaks and JSON escapes those inside strings, so the added line
  // feed is the only one and ends the event.
  return QJsonDocument(toJson(filter_json::DateForm::Iso8601)).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<FilterUptimeEvent> FilterUptimeEvent::fromUptimeLine(const QByteArray &line) {
  const auto o = filter_json::parseObject(line);
  if (!o) return std::nullopt;
  return fromJson(*o, filter_json::DateForm::Iso8601);
}

}  // namespace vantry
