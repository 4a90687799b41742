/*
 * Builds a profile by reading both fields before checking the reader once, so a failed read gives
 * no profile and leaves its error text if asked.
 */
#include "PartnerProfile.h"

#include "platform/core/JsonReader.h"

namespace vantry {

std::optional<PartnerProfile> PartnerProfile::fromJson(const QJsonValue &value, QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value);
  PartnerProfile p;
  p.id = r.string(QLatin1StringView("id"));
  p.username = r.string(QLatin1StringView("username"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return p;
}

}  // namespace vantry
