/*
 * Parses the dial's colours from hex strings: ink on each call, since it depends on the scheme,
 * the others once, on first use, into function-local statics.
 */
#include "RingDialPalette.h"

#include "Kit/ColorHex.h"

namespace vantry::RingDialPalette {

ui::Color ink(ui::ColorScheme scheme) {
  return colorFromHex(scheme == ui::ColorScheme::dark ? u"#241F18" : u"#C9C6BC");
}
const ui::Color &sleepGoalBrown() {
  static const ui::Color c = colorFromHex(u"#8A6543");
  return c;
}
const ui::Color &awakeTan() {
  static const ui::Color c = colorFromHex(u"#BE8B5D");
  return c;
}
const ui::Color &filterSage() {
  static const ui::Color c = colorFromHex(u"#879C73");
  return c;
}

}  // namespace vantry::RingDialPalette
