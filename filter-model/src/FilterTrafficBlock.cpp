/*
 * Finds the block an instant belongs to and converts blocks to and from JSON, with the start as
 * reference seconds.
 */
#include "FilterTrafficBlock.h"

#include "FilterJsonReader.h"

#include <cmath>

namespace vantry {

platform::Date FilterTrafficBlock::blockStart(platform::Date at) {
  // Floors instead of truncating, so instants before 1970 also go to the earlier grid point: 1000
  // s gives 900, and -1 s gives -900. An instant exactly on the grid starts its own block.
  const double unix = std::floor(at.timeIntervalSince1970() / kBlockSeconds) * kBlockSeconds;
  return platform::Date::fromUnixSeconds(unix);
}

QJsonObject FilterTrafficBlock::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("start"), start.timeIntervalSinceReferenceDate());
  o.insert(QLatin1String("distinctDomainCount"), filter_json::intValue(distinctDomainCount));
  o.insert(QLatin1String("domains"), filter_json::stringArray(domains));
  if (totalQueryCount) o.insert(QLatin1String("totalQueryCount"), filter_json::intValue(*totalQueryCount));
  if (unlockedSeconds) o.insert(QLatin1String("unlockedSeconds"), filter_json::intValue(*unlockedSeconds));
  return o;
}

std::optional<FilterTrafficBlock> FilterTrafficBlock::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  FilterTrafficBlock b;
  b.start = r.date(QLatin1String("start"));
  b.distinctDomainCount = r.integer(QLatin1String("distinctDomainCount"));
  b.domains = r.strings(QLatin1String("domains"));
  b.totalQueryCount = r.optInteger(QLatin1String("totalQueryCount"));
  b.unlockedSeconds = r.optInteger(QLatin1String("unlockedSeconds"));
  // One check covers all the reads above, so a half-filled block is never returned.
  if (!r.ok()) return std::nullopt;
  return b;
}

}  // namespace vantry
