// A tab-bar glyph: the hand-drawn mark of one tab, filled with the green
// gradient when selected and ink otherwise, pinging on every tap.
#pragma once

#include "Kit/VTTabGlyphKind.h"

#include "platform/ui/Context.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct VTTabGlyph : ui::Component<VTTabGlyph> {
  VTTabGlyphKind kind = VTTabGlyphKind::habits;
  bool isSelected = false;
  int pingCount = 0;
  double size = 25;
  // The glyph galleries start their drawings' animations from here; the tab bar passes none.
  std::optional<double> animationStart;

  // Scale ping: up to 1.12 in 0.15 s, then back to 1.0 in 0.42 s.
  static constexpr double pingScale = 1.12;
  static constexpr double pingRiseSeconds = 0.15;
  static constexpr double pingFallSeconds = 0.42;

  // The glyph's outline in a square of `side` points.
  static ui::Path outline(VTTabGlyphKind kind, double side);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
