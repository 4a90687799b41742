// The bloom petal: its outline (a shared contract: the nature galleries call
// the path directly and fill, stroke or transform it themselves), its centre
// vein, and the shaded, glowing petal views of the night and day blooms.
#pragma once

#include "ArtMath.h"

#include "platform/ui/Color.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

namespace vantry {

// The petal outline standing on the rectangle's bottom edge and pointing up;
// openness 0 is a narrow bud, 1 a wide open petal (limited to 0...1, a value
// that is not a number counts as 1). Animates its openness.
struct BloomPetalShape : ui::ShapeOf<BloomPetalShape> {
  double openness = 1;
  BloomPetalShape() = default;
  explicit BloomPetalShape(double openness) : openness(openness) {}
  ui::Path path(const QRectF &rect) const override;
  void shapeAnimatableData(std::vector<double> &out) const override { out.push_back(openness); }
  std::shared_ptr<const ui::Shape> withShapeAnimatableData(const double *v) const override;
  int shapeAnimatableCount() const override { return 1; }
};

// The petal's centre vein: one open curve, leaning slightly right and growing
// taller as the petal opens (the openness is used as given). Stroke it.
struct BloomVeinShape : ui::ShapeOf<BloomVeinShape> {
  double openness = 1;
  BloomVeinShape() = default;
  explicit BloomVeinShape(double openness) : openness(openness) {}
  ui::Path path(const QRectF &rect) const override;
  void shapeAnimatableData(std::vector<double> &out) const override { out.push_back(openness); }
  std::shared_ptr<const ui::Shape> withShapeAnimatableData(const double *v) const override;
  int shapeAnimatableCount() const override { return 1; }
};
// The day bloom's vein is the same curve.
using DayVeinShape = BloomVeinShape;

// A position on the colour wheel, 0...1.
struct BloomHue {
  double hue = 0;
  bool operator==(const BloomHue &) const = default;
  // The petal's colours: glow, bright top and base, dim top and base.
  ui::Color glow() const { return ui::Color::hsb(hue, 0.78, 1); }
  ui::Color brightTop() const { return ui::Color::hsb(hue, 0.7, 1); }
  ui::Color brightBase() const { return ui::Color::hsb(hue, 0.95, 0.68); }
  ui::Color dimTop() const { return ui::Color::hsb(hue, 0.32, 0.52); }
  ui::Color dimBase() const { return ui::Color::hsb(hue, 0.46, 0.28); }
};

// One glowing night petal in a habit's hue; it fills the frame its parent
// gives it (taller than wide). Its openness and its done look move together
// when a toggle is animated.
struct BloomPetalView : ui::Component<BloomPetalView> {
  BloomHue hue;
  double openness = 1;
  bool done = false;
  double shimmer = 0;    // 0...1: where the light band crosses a done petal
  double glowBoost = 1;  // multiplies the glows' opacity
  ui::View body() const;
};

// The two glows of a night petal as sprite layers at glow boost 1: a close one
// and, when done, a wide one; `lit` (0...1) is how done it looks.
std::vector<art::GlowLayer> bloomPetalGlows(BloomHue hue, double lit);

// One shaded day petal in a habit's tint; colours follow `done`, the outline
// follows `openness`.
struct DayPetalView : ui::Component<DayPetalView> {
  ui::Color tint;
  double openness = 1;
  bool done = false;
  bool drawsGlows = true;  // false when the caller draws them (the meadow's heads)
  ui::View body() const;
};

// The glows under a five-petal flower head of the night garden or the meadow:
// the petals' own glows and the head's shadow, one kept sprite, in the head's
// square of side 2.3 × `size` (petals open to 1 and 0.52 × size high when
// done, 0.13 and 0.42 × size when not). Moves with an animated toggle.
struct FlowerHeadGlow : ui::Component<FlowerHeadGlow> {
  enum class Look { night, day };
  Look look = Look::night;
  BloomHue hue;    // night
  ui::Color tint;  // day
  double size = 40;
  bool done = false;
  ui::View body() const;
};

// The five night petals of a garden flower head as one view, in the head's
// square of side 2.3 × `size`: open (openness 1, 0.52 × size high, 72° apart)
// when done, a closed bud (0.13, 0.42 × size, 9.36° apart) when not, standing
// on the square's centre; petal k's light band is at fract(0.13 k + `shimmer`).
// Moves with an animated toggle. Their glows are FlowerHeadGlow's.
struct FlowerHeadPetals : ui::Component<FlowerHeadPetals> {
  BloomHue hue;
  double size = 40;
  bool done = false;
  double shimmer = 0;
  ui::View body() const;
};

}  // namespace vantry
