#include "HabitWedgeFill.h"

#include "Kit/ColorHex.h"

namespace vantry {

const ui::Color &offRedColor() {
  static const ui::Color red = colorFromHex(u"#FF3B30");
  return red;
}

}  // namespace vantry
