// The five colours of the styles gallery and the packs, each made once on first
// use and kept for the process.
#pragma once

#include "platform/ui/Color.h"

namespace vantry::StylePalette {
const ui::Color &ink88();     // ink at 0.88
const ui::Color &ink16();     // ink at 0.16
const ui::Color &ink45();     // ink at 0.45
const ui::Color &deepSage();  // 6B8452
const ui::Color &sage45();    // leaf green at 0.45
}  // namespace vantry::StylePalette
