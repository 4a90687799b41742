#include "LitersOfGoal.h"

#include <cmath>

namespace vantry {

QString formatLitersOfGoal(qint64 doneMilliliters, qint64 goalMilliliters, bool twoDecimals) {
  const double done = std::round(double(doneMilliliters) / 10.0) / 100.0;
  const double goal = std::round(double(goalMilliliters) / 10.0) / 100.0;
  return QString::asprintf(twoDecimals ? "%.2f" : "%g", done) + QStringLiteral(" of ") +
         QString::asprintf("%g", goal) + QStringLiteral(" L");
}

}  // namespace vantry
