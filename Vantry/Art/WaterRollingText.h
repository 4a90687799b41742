// The water amount as done-of-goal litres ("1.25 of 2 L today") whose figure
// rolls to each new amount, with digits in cells of one width so the line
// does not jitter while it rolls.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// Shows `placeholder` until there is an amount; rolls up from zero on each
// appearance (ease-out, 1.15 s), then to each new amount (ease-in-out, 0.65 s).
struct WaterRollingText : ui::Component<WaterRollingText> {
  std::optional<qint64> milliliters;
  qint64 goalMilliliters = 0;
  QString suffix;
  QString placeholder;

  ui::View body(ui::Context &ctx) const;
};

// The amount text for a possibly in-between amount of millilitres.
struct WaterAmountText : ui::Component<WaterAmountText> {
  double milliliters = 0;
  qint64 goalMilliliters = 0;
  QString suffix;

  // The amount to the nearest millilitre (halves away from zero), two decimals, then the suffix.
  static QString text(double milliliters, qint64 goalMilliliters, const QString &suffix);
  ui::View body() const;
};

struct FixedWidthDigitsText : ui::Component<FixedWidthDigitsText> {
  QString text;

  struct Run {
    QString text;
    bool isDigits = false;
    bool operator==(const Run &) const = default;
  };
  // Runs of digits (any numeric character) and of everything else, in order.
  static std::vector<Run> runs(const QString &text);

  ui::View body() const;
};

}  // namespace vantry
