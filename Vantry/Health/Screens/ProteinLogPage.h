// The pushed page on which the user logs grams of protein: today's total as the
// health store reports it against the protein habit's goal, six quick amounts
// and a custom amount. Every amount goes to the health store; the habit
// controller learns today's total when the page is shown, and only when the
// store has a reading, so a missing store never zeroes protein logged elsewhere.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct ProteinLogPage : ui::Component<ProteinLogPage> {
  static constexpr int kQuickAmounts[] = {10, 20, 25, 30, 40, 50};
  static constexpr int kCustomStart = 30;
  static constexpr int kCustomStep = 5;
  static constexpr int kCustomMinimum = 1;
  static constexpr int kCustomMaximum = 300;
  static constexpr qint64 kFallbackGoal = 150;

  // Today's total over the goal, limited to 0…1; 0 without a total or below a goal of 1.
  static double progressFraction(std::optional<qint64> todayGrams, qint64 goal);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
