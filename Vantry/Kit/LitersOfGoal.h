// A water amount against its goal in litres ("1.25 of 2 L"), for the habit
// screens and the art's rolling water figure alike. Pure text.
#pragma once

#include <QString>

namespace vantry {

// Both amounts are rounded to 10 ml (halves away from zero); the done amount is
// written with two decimals when `twoDecimals` is set, else in shortest form,
// the goal always in shortest form.
QString formatLitersOfGoal(qint64 doneMilliliters, qint64 goalMilliliters, bool twoDecimals);

}  // namespace vantry
