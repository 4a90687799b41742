// The one palette of the contract screens, and the fonts they repeat.
#pragma once

#include "Kit/ColorHex.h"

#include "platform/ui/Font.h"

namespace vantry {

inline ui::Color contractInk() { return colorFromHex(u"241C12"); }
inline ui::Color contractSecondaryInk() { return colorFromHex(u"3C3C43").opacity(0.6); }
inline ui::Color contractPaper() { return colorFromHex(u"C9C6BC"); }
inline ui::Color contractFill() { return colorFromHex(u"D6CFB8"); }
inline ui::Color contractGold() { return colorFromHex(u"B8860B"); }
inline ui::Font contractSerif(double size, ui::Font::Weight weight = ui::Font::Weight::regular) {
  return ui::Font::system(size, weight, ui::Font::Design::serif);
}

}  // namespace vantry
