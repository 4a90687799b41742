#include "EditDelay.h"

#include "HabitHash.h"

namespace vantry {

QJsonObject EditDelay::toJson(platform::json::DateForm dates) const {
  QJsonObject o{{QStringLiteral("seconds"), seconds}};
  if (pendingSeconds) o.insert(QStringLiteral("pendingSeconds"), *pendingSeconds);
  if (changeAt) o.insert(QStringLiteral("changeAt"), platform::json::dateValue(*changeAt, dates));
  return o;
}

std::optional<EditDelay> EditDelay::fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                             QString *error) {
  auto r = platform::json::Reader::of(value, dates);
  EditDelay d;
  d.seconds = r.number(QLatin1StringView("seconds"));
  d.pendingSeconds = r.optNumber(QLatin1StringView("pendingSeconds"));
  d.changeAt = r.optDate(QLatin1StringView("changeAt"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return d;
}

size_t qHash(const EditDelay &d, size_t seed) {
  return habit_hash::all(seed, d.seconds, d.pendingSeconds, d.changeAt);
}

}  // namespace vantry
