/*
 * Converts one verification result to and from JSON, in a date form chosen by the caller. Reading
 * goes field by field through one reader and returns a record only if none of the reads failed.
 */
#include "VerificationRecord.h"

#include "HabitHash.h"

#include "platform/core/Json.h"

namespace vantry {

QJsonObject VerificationRecord::toJson(platform::json::DateForm dates) const {
  QJsonObject o{{QStringLiteral("timestamp"), platform::json::dateValue(timestamp, dates)},
                {QStringLiteral("taskDescription"), taskDescription},
                {QStringLiteral("isVerified"), isVerified},
                {QStringLiteral("aiResponse"), aiResponse}};
  // The two optional members are left out when unset instead of being written as null, and reading
  // treats a missing key as unset.
  if (id) o.insert(QStringLiteral("id"), platform::json::uuidText(*id));
  if (imageFileName) o.insert(QStringLiteral("imageFileName"), *imageFileName);
  return o;
}

std::optional<VerificationRecord> VerificationRecord::fromJson(const QJsonValue &value,
                                                               platform::json::DateForm dates,
                                                               QString *error) {
  auto r = platform::json::Reader::of(value, dates);
  VerificationRecord v;
  // A record stored without an id still loads and keeps an empty one; no id is made up for it, so
  // writing it again doesn't add the key.
  v.id = r.optUuid(QLatin1StringView("id"));
  v.timestamp = r.date(QLatin1StringView("timestamp"));
  v.taskDescription = r.string(QLatin1StringView("taskDescription"));
  v.isVerified = r.boolean(QLatin1StringView("isVerified"));
  v.aiResponse = r.string(QLatin1StringView("aiResponse"));
  v.imageFileName = r.optString(QLatin1StringView("imageFileName"));
  // One check covers all the reads. Timestamp, description, result and response are required, so
  // losing any of them rejects the whole record. `error` may be null and is left alone on success.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return v;
}

// Takes in the same six members that equality compares, so equal records hash alike.
size_t qHash(const VerificationRecord &v, size_t seed) {
  return habit_hash::all(seed, v.id, v.timestamp, v.taskDescription, v.isVerified, v.aiResponse,
                         v.imageFileName);
}

}  // namespace vantry
