/*
 * Represents one device's traffic block and converts it between a local block, JSON and a backend
 * row. The JSON form can be read back, while the backend row is only written. They differ in key
 * names, in how the start time is expressed and in how missing values appear.
 */
#include "FilterRemoteTrafficBlock.h"

#include "FilterJsonReader.h"

#include <QLocale>

#include <cmath>

namespace vantry {

namespace remote_traffic_detail {
// A double's shortest round-trip digits, with ".0" on a whole number.
QString doubleText(double v) {
  QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
  // "7" becomes "7.0", while "2.5" and exponent forms stay as they are. The finite check keeps the
  // suffix off infinity and NaN.
  if (std::isfinite(v) && !s.contains(u'.') && !s.contains(u'e')) s += QStringLiteral(".0");
  return s;
}
}  // namespace remote_traffic_detail

// Depends only on the device and the start, so a block whose counts have changed keeps its id. The
// seconds count from 1970 here, but from the reference date in toJson.
QString FilterRemoteTrafficBlock::id() const {
  return deviceId + QLatin1Char('-') + remote_traffic_detail::doubleText(blockStart.timeIntervalSince1970());
}

FilterRemoteTrafficBlock FilterRemoteTrafficBlock::fromLocal(const FilterTrafficBlock &block, const QString &deviceId) {
  FilterRemoteTrafficBlock r;
  r.deviceId = deviceId;
  // Local blocks carry "macos", the same key resolvedFilterPlatform gives for this machine's id.
  r.platform = QStringLiteral("macos");
  r.blockStart = block.start;
  r.distinctDomainCount = block.distinctDomainCount;
  r.totalQueryCount = block.totalQueryCount;
  r.unlockedSeconds = block.unlockedSeconds;
  return r;
}

QJsonObject FilterRemoteTrafficBlock::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("deviceId"), deviceId);
  // Optional fields are left out when absent, unlike in backendRow.
  if (platform) o.insert(QLatin1String("platform"), *platform);
  o.insert(QLatin1String("blockStart"), blockStart.timeIntervalSinceReferenceDate());
  o.insert(QLatin1String("distinctDomainCount"), filter_json::intValue(distinctDomainCount));
  if (totalQueryCount) o.insert(QLatin1String("totalQueryCount"), filter_json::intValue(*totalQueryCount));
  if (unlockedSeconds) o.insert(QLatin1String("unlockedSeconds"), filter_json::intValue(*unlockedSeconds));
  return o;
}

std::optional<FilterRemoteTrafficBlock> FilterRemoteTrafficBlock::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  FilterRemoteTrafficBlock b;
  b.deviceId = r.string(QLatin1String("deviceId"));
  b.platform = r.optString(QLatin1String("platform"));
  b.blockStart = r.date(QLatin1String("blockStart"));
  b.distinctDomainCount = r.integer(QLatin1String("distinctDomainCount"));
  b.totalQueryCount = r.optInteger(QLatin1String("totalQueryCount"));
  b.unlockedSeconds = r.optInteger(QLatin1String("unlockedSeconds"));
  // One check after all the reads, so a block lacking its device, start or domain count is never
  // returned half filled.
  if (!r.ok()) return std::nullopt;
  return b;
}

// Missing values are written as explicit nulls, so every row has the same seven keys.
QJsonObject FilterRemoteTrafficBlock::backendRow(const QString &userId) const {
  QJsonObject o;
  o.insert(QLatin1String("user_id"), userId);
  o.insert(QLatin1String("device_id"), deviceId);
  o.insert(QLatin1String("platform"), platform ? QJsonValue(*platform) : QJsonValue(QJsonValue::Null));
  // Whole seconds only, with no zone in the text: a start at 09.7 seconds is written as 09.
  o.insert(QLatin1String("block_start"), blockStart.toQDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
  o.insert(QLatin1String("distinct_domain_count"), filter_json::intValue(distinctDomainCount));
  o.insert(QLatin1String("total_query_count"),
           totalQueryCount ? filter_json::intValue(*totalQueryCount) : QJsonValue(QJsonValue::Null));
  o.insert(QLatin1String("unlocked_seconds"),
           unlockedSeconds ? filter_json::intValue(*unlockedSeconds) : QJsonValue(QJsonValue::Null));
  return o;
}

}  // namespace vantry
