/*
 * Holds each colour in a function-local static, so its hex text is parsed on the first call only
 * and code running during start-up can ask for a colour in any order. Callers get a reference to
 * that one shared object, not a copy.
 */
#include "TodayPalette.h"

#include "Kit/ColorHex.h"

namespace vantry {

const ui::Color &htGround() {
  static const ui::Color c = colorFromHex(u"C9C6BC");
  return c;
}
const ui::Color &htInk() {
  static const ui::Color c = colorFromHex(u"241C12");
  return c;
}
const ui::Color &htInkSoft() {
  static const ui::Color c = colorFromHex(u"6B6353");
  return c;
}
const ui::Color &htInkFaint() {
  static const ui::Color c = colorFromHex(u"9C947E");
  return c;
}
const ui::Color &htSand() {
  static const ui::Color c = colorFromHex(u"D6CFB8");
  return c;
}
const ui::Color &htStone() {
  static const ui::Color c = colorFromHex(u"8E876F");
  return c;
}
const ui::Color &htSage() {
  static const ui::Color c = colorFromHex(u"879C73");
  return c;
}
const ui::Color &htAmber() {
  static const ui::Color c = colorFromHex(u"D9A84E");
  return c;
}

}  // namespace vantry
