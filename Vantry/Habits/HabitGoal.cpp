/*
 * Converts a goal between its struct and JSON, and hashes the same three fields that equality
 * compares.
 */
#include "HabitGoal.h"

#include "HabitHash.h"

#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"

namespace vantry {

QJsonObject HabitGoal::toJson() const {
  QJsonObject o{{QStringLiteral("configValue"), configValue}};
  platform::json::put(o, QLatin1StringView("durationMinutes"), durationMinutes);
  platform::json::put(o, QLatin1StringView("stepGoal"), stepGoal);
  return o;
}

std::optional<HabitGoal> HabitGoal::fromJson(const QJsonValue &value, QString *error) {
  auto r = platform::json::Reader::of(value);
  HabitGoal g;
  g.configValue = r.string(QLatin1StringView("configValue"));
  g.durationMinutes = r.optInteger(QLatin1StringView("durationMinutes"));
  g.stepGoal = r.optInteger(QLatin1StringView("stepGoal"));
  // The reader carries a failure from the reads above to this point, so a half-read goal is not
  // returned. The reason is handed over only if the caller passed `error`.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return g;
}

size_t qHash(const HabitGoal &g, size_t seed) {
  return habit_hash::all(seed, g.configValue, g.durationMinutes, g.stepGoal);
}

}  // namespace vantry
