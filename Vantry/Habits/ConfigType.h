// How a template's goal value is entered; its stored text is the case name.
#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace vantry {

enum class ConfigType {
  timePicker,
  numberEntry,
  textEntry,
  dailyDuration,
  stepGoal,
  waterGoal,
  proteinGoal,
  sleepSchedule,
};

QString toText(ConfigType type);
std::optional<ConfigType> configTypeFromText(const QString &text);
std::optional<ConfigType> configTypeFromJson(const QJsonValue &value, QString *error = nullptr);

}  // namespace vantry
