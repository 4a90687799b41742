// One logged meal with its calories and macronutrients. Only the record the
// habit controller reads exists so far; its stored JSON form and the diet log
// store come with the nutrition subsystem.
#pragma once

#include "platform/core/Date.h"

#include <QString>
#include <QUuid>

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

  bool operator==(const DietMeal &) const = default;
};

}  // namespace vantry
