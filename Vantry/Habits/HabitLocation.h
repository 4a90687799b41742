// A place where a location proof counts.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace vantry {

struct HabitLocation {
  QUuid id = QUuid::createUuid();
  double latitude = 0;
  double longitude = 0;
  QString locationName;
  double radius = 100;  // metres

  QJsonObject toJson() const;
  // Only the coordinates are required; id, name and radius fall back to a
  // fresh id, an empty name and 100 metres.
  static std::optional<HabitLocation> fromJson(const QJsonValue &value, QString *error = nullptr);

  bool operator==(const HabitLocation &) const = default;
};
size_t qHash(const HabitLocation &l, size_t seed = 0);

}  // namespace vantry
