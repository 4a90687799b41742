/*
 * Stores and loads two small records, each a time and a reason, as JSON in a UserDefaults suite.
 * Both struct types share the templates here, so their JSON shape cannot drift apart. A write goes
 * from struct to JSON object to compact bytes under a key, and readRecord takes the same path
 * backwards.
 */
#include "FilterProviderStopMarker.h"

#include "FilterAppGroupStore.h"
#include "FilterJsonReader.h"

#include <QJsonDocument>

namespace vantry {
namespace stop_marker_detail {

template <class T>
std::optional<T> decodeAtReason(const QJsonObject &o) {
  // Both fields are read before the single ok() check, so a value half filled by a failed read is
  // dropped, not returned.
  filter_json::Reader r(o);
  T value;
  value.at = r.date(QLatin1StringView("at"));
  value.reason = r.string(QLatin1StringView("reason"));
  if (!r.ok()) return std::nullopt;
  return value;
}

template <class T>
QJsonObject encodeAtReason(const T &value) {
  QJsonObject o;
  o.insert(QLatin1StringView("at"), filter_json::dateValue(value.at, filter_json::DateForm::Reference));
  o.insert(QLatin1StringView("reason"), value.reason);
  return o;
}

// A null suite, an absent key, bytes that are no JSON object and a record that fails to decode all
// end in nullopt: callers cannot tell a damaged record from a missing one.
template <class T>
std::optional<T> readRecord(platform::UserDefaults *suite, const char *key) {
  if (!suite) return std::nullopt;
  const auto data = suite->data(QString::fromLatin1(key));
  if (!data) return std::nullopt;
  const auto object = filter_json::parseObject(*data);
  if (!object) return std::nullopt;
  return T::fromJson(*object);
}

}  // namespace stop_marker_detail

namespace smd = stop_marker_detail;

QJsonObject FilterProviderStopMarker::toJson() const { return smd::encodeAtReason(*this); }
std::optional<FilterProviderStopMarker> FilterProviderStopMarker::fromJson(const QJsonObject &o) {
  return smd::decodeAtReason<FilterProviderStopMarker>(o);
}
QJsonObject FilterAppStopIntent::toJson() const { return smd::encodeAtReason(*this); }
std::optional<FilterAppStopIntent> FilterAppStopIntent::fromJson(const QJsonObject &o) {
  return smd::decodeAtReason<FilterAppStopIntent>(o);
}

void writeProviderStopMarker(const FilterProviderStopMarker &marker, platform::UserDefaults *suite) {
  if (!suite) return;
  // One fixed key holds the marker, so a new stop replaces the previous note.
  suite->setData(QString::fromLatin1(FilterAppGroupKeys::kProviderStopMarker),
                 QJsonDocument(marker.toJson()).toJson(QJsonDocument::Compact));
}

std::optional<FilterProviderStopMarker> readProviderStopMarker(platform::UserDefaults *suite) {
  return smd::readRecord<FilterProviderStopMarker>(suite, FilterAppGroupKeys::kProviderStopMarker);
}

std::optional<FilterAppStopIntent> readAppStopIntent(platform::UserDefaults *suite) {
  return smd::readRecord<FilterAppStopIntent>(suite, FilterAppGroupKeys::kAppStopIntent);
}

}  // namespace vantry
