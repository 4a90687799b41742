/*
 * Converts credited habit-days to and from JSON with snake_case keys. The friend record goes both
 * ways, while the upload row is written only and adds the user's id. Ids pass through as plain
 * text, without a check of their form or a change of case.
 */
#include "FriendVerificationRecord.h"

namespace vantry {

QJsonObject FriendVerificationRecord::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("id"), id);
  o.insert(QLatin1String("habit_id"), habitId);
  // Fixed to one date form, while `fromJson` lets the caller choose. Text written here is read
  // back with the default form.
  o.insert(QLatin1String("timestamp"), platform::Iso8601::format(timestamp));
  o.insert(QLatin1String("is_verified"), isVerified);
  return o;
}

std::optional<FriendVerificationRecord> FriendVerificationRecord::fromJson(const QJsonValue &value,
                                                                           platform::json::DateForm dates,
                                                                           QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value, dates);
  FriendVerificationRecord rec;
  rec.id = r.string(QLatin1StringView("id"));
  rec.habitId = r.string(QLatin1StringView("habit_id"));
  rec.timestamp = r.date(QLatin1StringView("timestamp"));
  rec.isVerified = r.boolean(QLatin1StringView("is_verified"));
  // One check covers all four reads, so a record with a bad field is dropped whole.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return rec;
}

QJsonObject VerificationDayRow::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("id"), id);
  o.insert(QLatin1String("user_id"), userId);
  o.insert(QLatin1String("habit_id"), habitId);
  o.insert(QLatin1String("timestamp"), platform::Iso8601::format(timestamp));
  o.insert(QLatin1String("is_verified"), isVerified);
  return o;
}

}  // namespace vantry
