// The delay a loosening change must wait, with a shorter delay that is itself
// still waiting. Used for habits and for the filter alike.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>

#include <optional>

namespace vantry {

struct EditDelay {
  double seconds = 0;
  std::optional<double> pendingSeconds;
  std::optional<platform::Date> changeAt;

  // Dates take the form of the document that holds the delay.
  QJsonObject toJson(platform::json::DateForm dates) const;
  static std::optional<EditDelay> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                           QString *error = nullptr);

  bool operator==(const EditDelay &) const = default;
};
size_t qHash(const EditDelay &d, size_t seed = 0);

}  // namespace vantry
