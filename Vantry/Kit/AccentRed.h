// The shared warning red ("#B25A55"), made once per process; the give-up
// dialog's confirm button is drawn with it.
#pragma once

#include "Kit/ColorHex.h"

namespace vantry {

inline const ui::Color &accentRed() {
  static const ui::Color c = colorFromHex(u"#B25A55");
  return c;
}

}  // namespace vantry
