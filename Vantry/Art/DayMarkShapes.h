// What the day marks and the calendar day glyphs draw alike: their colours,
// dots, the flower's petal on its clock angle and the leaves on its stem.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Path.h"

namespace vantry {

// Made once, on first use.
struct DayMarkPalette {
  ui::Color pale;     // "#A9A290": tracks, future days
  ui::Color ink;      // "#6F6A58": day numbers
  ui::Color deepInk;  // "#4A5540": today's outline
  ui::Color sage;     // "#5D7A4F": stems, partial progress
  ui::Color leaf;     // "#7A9A64"
  ui::Color gold;     // "#F5C542": goal hit
  ui::Color heart;    // "#F0D56A": a complete flower's centre
  ui::Color red;      // "#FF3B30": filter off
};
const DayMarkPalette &dayMarkPalette();

// The circle of radius r around c.
ui::Path markDot(QPointF c, double r);

// A petal of length R from the flower's centre c towards the clock angle a
// (radians clockwise from straight up): from 0.08 R out to the tip and back,
// bulging 0.42 R to each side at 0.52 R.
ui::Path markPetal(QPointF c, double R, double a);

// A leaf from its base b with unit u, its tip 1.6 u to the left (side −1) or
// to the right (side 1) and a little up.
ui::Path markLeaf(QPointF b, double u, double side);

}  // namespace vantry
