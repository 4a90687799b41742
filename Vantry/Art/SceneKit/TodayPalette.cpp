/*
 * Supplies the three accessors the header only declares; the others forward inline.
 */
#include "TodayPalette.h"

#include "Kit/ColorHex.h"

namespace vantry {

VANTRY_HEX_COLOR(htStone, u"8E876F")
VANTRY_HEX_COLOR(htSage, u"879C73")
VANTRY_HEX_COLOR(htAmber, u"D9A84E")

}  // namespace vantry
