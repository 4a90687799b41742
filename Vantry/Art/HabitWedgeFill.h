// How one wedge of a day glyph is filled, and the red of a filter's off time.
#pragma once

#include "platform/ui/Color.h"

namespace vantry {

struct HabitWedgeFill {
  enum class Kind { level, empty, partial, done };
  // For a level wedge: what paints the part past the share.
  enum class Remainder { faint, offRed };

  Kind kind = Kind::empty;
  double share = 0;  // level only, 0...1
  Remainder remainder = Remainder::faint;

  static HabitWedgeFill level(double share, Remainder remainder) { return {Kind::level, share, remainder}; }
  static HabitWedgeFill empty() { return {}; }
  static HabitWedgeFill partial() { return {Kind::partial}; }
  static HabitWedgeFill done() { return {Kind::done}; }
  bool operator==(const HabitWedgeFill &) const = default;
};

// "#FF3B30", painted on the off part of a filter wedge.
const ui::Color &offRedColor();

}  // namespace vantry
