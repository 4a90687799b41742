// The page on which the person logs what they ate: today's totals, today's
// meals, and a card to describe a meal, have the language model estimate its
// numbers, correct them and log it. A logged meal is stored in the diet log
// and credits the diet habit; one that could not be stored credits nothing.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct DietLogPage : ui::Component<DietLogPage> {
  // The estimate's time-out in seconds (tests shorten it).
  double estimateTimeoutSeconds = 60;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
