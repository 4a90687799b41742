/*
 * Defines the paper colours as functions, each parsing its hex text once and returning the same
 * object from then on.
 */
#include "PaperPalette.h"

#include "Kit/ColorHex.h"

namespace vantry::PaperPalette {

// The local static is built on the first call, and C++ makes that safe across threads. Callers get
// a reference to it rather than a new colour.
#define VANTRY_PAPER_COLOR(name, hex)              \
  const ui::Color &name() {                        \
    static const ui::Color c = colorFromHex(hex); \
    return c;                                      \
  }

VANTRY_PAPER_COLOR(backdrop, u"C9C6BC")
VANTRY_PAPER_COLOR(paleParchment, u"D6CFB8")
VANTRY_PAPER_COLOR(ink, u"241C12")
VANTRY_PAPER_COLOR(mutedInk, u"6B6353")
VANTRY_PAPER_COLOR(faintInk, u"9C947E")
VANTRY_PAPER_COLOR(paperLight, u"E9E4D0")
VANTRY_PAPER_COLOR(gold, u"C99A3F")
VANTRY_PAPER_COLOR(leafGreen, u"7F9A5E")
VANTRY_PAPER_COLOR(barkBrown, u"6B5A42")

#undef VANTRY_PAPER_COLOR

}  // namespace vantry::PaperPalette
