/*
 * Converts a heartbeat to and from JSON under the same key names in both directions, with both
 * dates as reference seconds. A key renamed in one method must be renamed in the other.
 */
#include "FilterTunnelHeartbeat.h"

#include "FilterJsonReader.h"

namespace vantry {

QJsonObject FilterTunnelHeartbeat::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("at"), at.timeIntervalSinceReferenceDate());
  o.insert(QLatin1String("upSince"), upSince.timeIntervalSinceReferenceDate());
  o.insert(QLatin1String("totalPackets"), filter_json::intValue(totalPackets));
  o.insert(QLatin1String("capturing"), capturing);
  o.insert(QLatin1String("readRestarts"), filter_json::intValue(readRestarts));
  // The two callback counts are written only when set, which keeps an absent count distinct from a
  // count of 0.
  if (readCallbacks) o.insert(QLatin1String("readCallbacks"), filter_json::intValue(*readCallbacks));
  if (readEmptyCallbacks) o.insert(QLatin1String("readEmptyCallbacks"), filter_json::intValue(*readEmptyCallbacks));
  return o;
}

std::optional<FilterTunnelHeartbeat> FilterTunnelHeartbeat::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  FilterTunnelHeartbeat h;
  h.at = r.date(QLatin1String("at"));
  h.upSince = r.date(QLatin1String("upSince"));
  h.totalPackets = r.integer(QLatin1String("totalPackets"));
  h.capturing = r.boolean(QLatin1String("capturing"));
  h.readRestarts = r.integer(QLatin1String("readRestarts"));
  h.readCallbacks = r.optInteger(QLatin1String("readCallbacks"));
  h.readEmptyCallbacks = r.optInteger(QLatin1String("readEmptyCallbacks"));
  // The reader is asked once, after the last field, and a failure there discards the whole beat,
  // including the fields that were read.
  if (!r.ok()) return std::nullopt;
  return h;
}

}  // namespace vantry
