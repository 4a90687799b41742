/*
 * Converts a location to and from JSON and hashes it.
 */
#include "HabitLocation.h"

#include "HabitHash.h"

#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"

namespace vantry {

QJsonObject HabitLocation::toJson() const {
  return {{QStringLiteral("id"), platform::json::uuidText(id)},
          {QStringLiteral("latitude"), latitude},
          {QStringLiteral("longitude"), longitude},
          {QStringLiteral("locationName"), locationName},
          {QStringLiteral("radius"), radius}};
}

std::optional<HabitLocation> HabitLocation::fromJson(const QJsonValue &value, QString *error) {
  auto r = platform::json::Reader::of(value);
  HabitLocation l;
  // Without a stored id the fresh one from the constructor stays, so decoding the same JSON twice
  // gives two unequal locations.
  if (const auto id = r.optUuid(QLatin1StringView("id"))) l.id = *id;
  l.latitude = r.number(QLatin1StringView("latitude"));
  l.longitude = r.number(QLatin1StringView("longitude"));
  l.locationName = r.optString(QLatin1StringView("locationName")).value_or(QString());
  l.radius = r.optNumber(QLatin1StringView("radius")).value_or(100.0);
  // Checked once after all reads, so a half-filled location never gets out.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return l;
}

// Takes in the same fields as operator==, so equal locations hash alike; a field added to one
// belongs in the other.
size_t qHash(const HabitLocation &l, size_t seed) {
  return habit_hash::all(seed, l.id, l.latitude, l.longitude, l.locationName, l.radius);
}

}  // namespace vantry
