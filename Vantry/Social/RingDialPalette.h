// The ring dial's colours, shared by the dial and the goals row under it.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"

namespace vantry::RingDialPalette {

// Glyphs on coloured circles, the handles' knobs and badges.
ui::Color ink(ui::ColorScheme scheme);
const ui::Color &sleepGoalBrown();  // "#8A6543"
const ui::Color &awakeTan();        // "#BE8B5D"
const ui::Color &filterSage();      // "#879C73"

}  // namespace vantry::RingDialPalette
