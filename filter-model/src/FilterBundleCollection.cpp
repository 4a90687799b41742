/*
 * Turns a bundle collection into a JSON object and back under three fixed keys; reading fetches
 * all fields before testing the reader once, so a failed read gives nullopt and not a half-filled
 * collection.
 */
#include "FilterBundleCollection.h"

#include "FilterJsonReader.h"

namespace vantry {

QJsonObject FilterBundleCollection::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("id"), id);
  o.insert(QLatin1String("display_name"), displayName);
  o.insert(QLatin1String("bundle_ids"), filter_json::stringArray(bundleIds));
  return o;
}

std::optional<FilterBundleCollection> FilterBundleCollection::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  FilterBundleCollection c;
  c.id = r.string(QLatin1String("id"));
  c.displayName = r.string(QLatin1String("display_name"));
  c.bundleIds = r.strings(QLatin1String("bundle_ids"));
  if (!r.ok()) return std::nullopt;
  return c;
}

}  // namespace vantry
