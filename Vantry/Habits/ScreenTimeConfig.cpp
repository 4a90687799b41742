/*
 * Converts the settings to and from JSON and hashes them; reading yields a full value or none.
 */
#include "ScreenTimeConfig.h"

#include "HabitHash.h"

#include "platform/core/JsonReader.h"

namespace vantry {

QJsonObject ScreenTimeConfig::toJson() const {
  // Written as a double, which holds whole numbers exactly up to 2^53.
  return {{QStringLiteral("dailyLimitSeconds"), double(dailyLimitSeconds)},
          {QStringLiteral("isConfigured"), isConfigured}};
}

std::optional<ScreenTimeConfig> ScreenTimeConfig::fromJson(const QJsonValue &value, QString *error) {
  auto r = platform::json::Reader::of(value);
  ScreenTimeConfig c;
  c.dailyLimitSeconds = r.integer(QLatin1StringView("dailyLimitSeconds"));
  c.isConfigured = r.boolean(QLatin1StringView("isConfigured"));
  // One check after both reads: if either failed, the half-filled c is dropped.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return c;
}

size_t qHash(const ScreenTimeConfig &c, size_t seed) {
  return habit_hash::all(seed, c.dailyLimitSeconds, c.isConfigured);
}

}  // namespace vantry
