// Habits for the planning tests: ids from a number, a name and an optional
// ideal-day placement.
#pragma once

#include "Habits/UserHabit.h"
#include "Vantry/Habits/QtPrinters.h"  // readable text comparisons

#include <QUuid>

#include <optional>

namespace vantry::planning_test {

inline QUuid uuid(int n) {
  return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline UserHabit habit(int n, const QString &name, std::optional<QString> placement = std::nullopt) {
  UserHabit h;
  h.id = uuid(n);
  h.templateName = name;
  h.icon = QStringLiteral("star");
  h.color = QStringLiteral("#112233");
  h.idealDayPlacement = std::move(placement);
  return h;
}

}  // namespace vantry::planning_test
