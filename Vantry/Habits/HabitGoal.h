// A habit goal as one value: the goal text with the minutes and step numbers
// that go with it.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

struct HabitGoal {
  QString configValue;
  std::optional<qint64> durationMinutes;
  std::optional<qint64> stepGoal;

  QJsonObject toJson() const;
  static std::optional<HabitGoal> fromJson(const QJsonValue &value, QString *error = nullptr);

  bool operator==(const HabitGoal &) const = default;
};
size_t qHash(const HabitGoal &g, size_t seed = 0);

}  // namespace vantry
