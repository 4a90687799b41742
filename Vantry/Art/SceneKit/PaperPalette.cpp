/*
 * Defines the palette's colour accessors, one macro line for each, pairing the name the header
 * declares with its hex digits.
 */
#include "PaperPalette.h"

#include "Kit/ColorHex.h"

namespace vantry::PaperPalette {

VANTRY_HEX_COLOR(backdrop, u"C9C6BC")
VANTRY_HEX_COLOR(paleParchment, u"D6CFB8")
VANTRY_HEX_COLOR(ink, u"241C12")
VANTRY_HEX_COLOR(mutedInk, u"6B6353")
VANTRY_HEX_COLOR(faintInk, u"9C947E")
VANTRY_HEX_COLOR(paperLight, u"E9E4D0")
VANTRY_HEX_COLOR(gold, u"C99A3F")
VANTRY_HEX_COLOR(leafGreen, u"7F9A5E")
VANTRY_HEX_COLOR(barkBrown, u"6B5A42")


}  // namespace vantry::PaperPalette
