// The delay a loosening change must wait, with a shorter delay that is itself
// still waiting. Used for habits and for the filter alike.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>

#include <QString>

#include <optional>
#include <utility>

namespace vantry {

struct FilterBlockSet;

constexpr double kMinimumEditDelaySeconds = 60;
constexpr double kMaximumEditDelaySeconds = 86400;

struct EditDelay {
  double seconds = 0;
  std::optional<double> pendingSeconds;
  std::optional<platform::Date> changeAt;

  // Dates take the form of the document that holds the delay.
  QJsonObject toJson(platform::json::DateForm dates) const;
  static std::optional<EditDelay> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                           QString *error = nullptr);

  // A longer (or equal) delay applies at once and drops a waiting one; a
  // shorter one waits until the delay in force has run out. Capped at 24 hours.
  void requestChange(double newSeconds, platform::Date now);

  // "Off", "45 min", "1 hour", "1h 30m", "3 hours".
  static QString durationText(double seconds);
  // The padlock badge: "45m", "1h30", "2"; none when `seconds` is not positive.
  std::optional<QString> compactText() const;
  // The picker wheels' hours and minutes for a length, never under `minimum`
  // and never over 24 hours.
  static std::pair<int, int> hoursAndMinutes(double seconds, double minimum);

  bool operator==(const EditDelay &) const = default;
};
size_t qHash(const EditDelay &d, size_t seed = 0);

// The filter's delay as an EditDelay: held to 60 s…24 h, a waiting value only
// while it is still shorter than the delay in force.
EditDelay filterEditDelay(const FilterBlockSet &blockSet);

}  // namespace vantry
