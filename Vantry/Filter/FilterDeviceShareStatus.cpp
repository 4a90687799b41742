/*
 * Converts one device's shared status to and from JSON in two shapes: the app's cached object,
 * with camelCase keys, and the backend's row, with snake_case keys. Both readers take every field
 * first and test the Reader once at the end, so a failure yields no status rather than a
 * half-filled one. The row reader is the more lenient about absent fields and unreadable times.
 */
#include "FilterDeviceShareStatus.h"

#include "platform/core/JsonReader.h"

namespace vantry {
namespace filter_device_share_detail {

std::optional<platform::Date> timeFromText(const std::optional<QString> &text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return platform::Iso8601::parseEither(*text);
}

}  // namespace filter_device_share_detail

QJsonObject FilterDeviceShareStatus::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("deviceId"), deviceId);
  o.insert(QLatin1String("platform"), platform);
  o.insert(QLatin1String("isOn"), isOn);
  o.insert(QLatin1String("signedOut"), signedOut);
  // An absent time writes no key at all, and fromJson reads it back as absent. The lambda holds o
  // by reference and is used only within this function.
  const auto putDate = [&o](const char *key, const std::optional<platform::Date> &d) {
    if (d) o.insert(QLatin1String(key), platform::Iso8601::format(*d));
  };
  putDate("lastOffAt", lastOffAt);
  putDate("lastEventAt", lastEventAt);
  putDate("enrolledAt", enrolledAt);
  putDate("retiredAt", retiredAt);
  if (name) o.insert(QLatin1String("name"), *name);
  return o;
}

std::optional<FilterDeviceShareStatus> FilterDeviceShareStatus::fromJson(const QJsonValue &value,
                                                                         QString *error) {
  // Here platform and signedOut are required, unlike in a status row, since toJson always writes
  // them.
  platform::json::Reader r = platform::json::Reader::of(value, platform::json::DateForm::Iso8601);
  FilterDeviceShareStatus s;
  s.deviceId = r.string(QLatin1StringView("deviceId"));
  s.platform = r.string(QLatin1StringView("platform"));
  s.isOn = r.boolean(QLatin1StringView("isOn"));
  s.signedOut = r.boolean(QLatin1StringView("signedOut"));
  s.lastOffAt = r.optDate(QLatin1StringView("lastOffAt"));
  s.lastEventAt = r.optDate(QLatin1StringView("lastEventAt"));
  s.enrolledAt = r.optDate(QLatin1StringView("enrolledAt"));
  s.retiredAt = r.optDate(QLatin1StringView("retiredAt"));
  s.name = r.optString(QLatin1StringView("name"));
  if (!r.ok()) {
    // The caller's error is touched only on failure, and a null pointer is accepted.
    if (error) *error = r.error();
    return std::nullopt;
  }
  return s;
}

std::optional<FilterDeviceShareStatus> FilterDeviceShareStatus::fromStatusRow(const QJsonValue &row) {
  namespace d = filter_device_share_detail;
  platform::json::Reader r = platform::json::Reader::of(row);
  FilterDeviceShareStatus s;
  s.deviceId = r.string(QLatin1StringView("device_id"));
  // Only device_id and is_on are required: a missing platform becomes an empty string and a
  // missing signed_out becomes false.
  s.platform = r.optString(QLatin1StringView("platform")).value_or(QString());
  s.isOn = r.boolean(QLatin1StringView("is_on"));
  s.signedOut = r.optBoolean(QLatin1StringView("signed_out")).value_or(false);
  // Times are read as plain text and parsed outside the reader, so an unparsable one ends up
  // absent without making r.ok() false. A value that is not text is still the reader's concern.
  s.lastOffAt = d::timeFromText(r.optString(QLatin1StringView("last_off_at")));
  s.lastEventAt = d::timeFromText(r.optString(QLatin1StringView("last_event_at")));
  s.enrolledAt = d::timeFromText(r.optString(QLatin1StringView("enrolled_at")));
  s.retiredAt = d::timeFromText(r.optString(QLatin1StringView("retired_at")));
  s.name = r.optString(QLatin1StringView("name"));
  if (!r.ok()) return std::nullopt;
  return s;
}

}  // namespace vantry
