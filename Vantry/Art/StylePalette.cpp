/*
 * Three of these colours are thinned ink and one is thinned leaf green, so they follow those base
 * colours when these change; only deepSage carries a hex value of its own.
 */
#include "StylePalette.h"

#include "Art/SceneKit/PaperPalette.h"
#include "Kit/ColorHex.h"

namespace vantry::StylePalette {

const ui::Color &ink88() {
  static const ui::Color c = inkAtOpacity(0.88);
  return c;
}
const ui::Color &ink16() {
  static const ui::Color c = inkAtOpacity(0.16);
  return c;
}
const ui::Color &ink45() {
  static const ui::Color c = inkAtOpacity(0.45);
  return c;
}
const ui::Color &deepSage() {
  static const ui::Color c = colorFromHex(u"6B8452");
  return c;
}
const ui::Color &sage45() {
  static const ui::Color c = PaperPalette::leafGreen().opacity(0.45);
  return c;
}

}  // namespace vantry::StylePalette
