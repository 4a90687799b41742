// One logged meal with its calories and macronutrients, and the count and sums
// of a list of meals. The stored form is one object per meal with the field
// names as keys, the time as whole-second UTC text.
#pragma once

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace vantry {

struct DietMeal {
  QUuid id = QUuid::createUuid();
  platform::Date at;
  QString text;
  qint64 calories = 0;
  qint64 proteinGrams = 0;
  qint64 carbsGrams = 0;
  qint64 fatGrams = 0;
  bool estimated = false;

  QJsonObject toJson() const;
  // Every key is required; a missing or mistyped one fails the meal.
  static std::optional<DietMeal> fromJson(const QJsonValue &value, QString *error = nullptr);

  bool operator==(const DietMeal &) const = default;
};
size_t qHash(const DietMeal &meal, size_t seed = 0);

struct DietTotals {
  qint64 mealCount = 0;
  qint64 calories = 0;
  qint64 proteinGrams = 0;
  qint64 carbsGrams = 0;
  qint64 fatGrams = 0;

  bool operator==(const DietTotals &) const = default;
};

}  // namespace vantry
