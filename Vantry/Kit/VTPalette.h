// The three colours most screens share, each made once per process.
#pragma once

#include "Kit/ColorHex.h"

namespace vantry::palette {

// Window and page background.
inline const ui::Color &parchment() {
  static const ui::Color c = colorFromHex(u"C9C6BC");
  return c;
}
// Text and drawn marks.
inline const ui::Color &ink() {
  static const ui::Color c = colorFromHex(u"241C12");
  return c;
}
// Page bar, swipe-row content, floating buttons.
inline const ui::Color &card() {
  static const ui::Color c = colorFromHex(u"D6CFB8");
  return c;
}
// Success: a matched verdict, a finished step.
inline const ui::Color &sageGreen() {
  static const ui::Color c = colorFromHex(u"879C73");
  return c;
}

}  // namespace vantry::palette
