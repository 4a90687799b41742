// A habit's screen-time settings.
#pragma once

#include <QJsonObject>

#include <optional>

namespace vantry {

struct ScreenTimeConfig {
  qint64 dailyLimitSeconds = 0;
  // Kept apart from the limit, so a limit of 0 does not by itself mean unset.
  bool isConfigured = false;

  QJsonObject toJson() const;
  static std::optional<ScreenTimeConfig> fromJson(const QJsonValue &value, QString *error = nullptr);

  bool operator==(const ScreenTimeConfig &) const = default;
};
// Equal values must hash alike, so hash no field that == ignores.
size_t qHash(const ScreenTimeConfig &c, size_t seed = 0);

}  // namespace vantry
