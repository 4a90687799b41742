/*
 * Turns entries into snake-case JSON and back, and hashes them over the same seven fields that the
 * defaulted equality compares. A field added to the struct has to be added to both conversions by
 * hand, or it is lost on the way through the file.
 */
#include "HabitEntry.h"

#include "HabitHash.h"

namespace vantry {

QJsonObject HabitEntry::toJson() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("habit_id"), habitId},
          {QStringLiteral("day"), day},
          {QStringLiteral("amount"), amount},
          {QStringLiteral("target"), target},
          {QStringLiteral("device_id"), deviceId},
          {QStringLiteral("created_at"),
           platform::json::dateValue(createdAt, platform::json::DateForm::Iso8601)}};
}

std::optional<HabitEntry> HabitEntry::fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                               QString *error) {
  auto r = platform::json::Reader::of(value, dates);
  HabitEntry e;
  e.id = r.string(QLatin1StringView("id"));
  e.habitId = r.string(QLatin1StringView("habit_id"));
  e.day = r.string(QLatin1StringView("day"));
  e.amount = r.number(QLatin1StringView("amount"));
  e.target = r.number(QLatin1StringView("target"));
  e.deviceId = r.string(QLatin1StringView("device_id"));
  e.createdAt = r.date(QLatin1StringView("created_at"));
  // The reads above go unchecked because the reader keeps a failure until here, so a caller gets a
  // complete entry or none.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return e;
}

size_t qHash(const HabitEntry &e, size_t seed) {
  return habit_hash::all(seed, e.id, e.habitId, e.day, e.amount, e.target, e.deviceId, e.createdAt);
}

}  // namespace vantry
