// A kind of habit the user can start: its look, how its goal is entered, the
// ways of proving it, and the values a new habit of this kind starts from.
#pragma once

#include "ConfigType.h"
#include "VerificationMethod.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

struct HabitTemplate {
  QUuid id = QUuid::createUuid();
  QString name;
  QString icon;
  QString color;
  QString configPrompt;
  ConfigType configType = ConfigType::textEntry;
  std::vector<VerificationMethod> verificationOptions;
  bool isCustom = false;
  std::optional<QString> startingValue;
  std::optional<qint64> startingStepGoal;
  std::optional<qint64> startingWaterMilliliters;
  std::optional<qint64> startingProteinGrams;
  std::optional<qint64> fixedDailyMinutes;

  // The goal text a new habit of this kind starts with.
  QString defaultConfigValue() const;
  // The method a new habit of this kind starts with.
  VerificationMethod defaultVerificationMethod() const;

  QJsonObject toJson() const;
  static std::optional<HabitTemplate> fromJson(const QJsonValue &value, QString *error = nullptr);

  bool operator==(const HabitTemplate &) const = default;
};
size_t qHash(const HabitTemplate &t, size_t seed = 0);

}  // namespace vantry
