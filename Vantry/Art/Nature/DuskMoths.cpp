// The moths: resting on a bough, wings folded when undone, spread and fluttering when done.
#include "Art/Nature/DuskSceneKit.h"
#include "Art/SceneKit/BloomPetal.h"

#include <cmath>

namespace vantry::dusk {

// The bough, the moths and the names all take their place from this curve. It starts and ends 10
// points outside the scene, which keeps the stroke's round ends out of sight.
QPointF boughPoint(double u, QSizeF size) {
  const double w = size.width(), h = size.height();
  return cubicPoint({-10, 0.30 * h}, {0.42 * w, 0.50 * h}, {0.62 * w, 0.28 * h}, {w + 10, 0.46 * h}, u);
}

namespace {

constexpr double kMothOpen = 2.0;

QPointF mothCentre(const DuskHabit &h, const NatureFrame &f) {
  // Spaced evenly in the curve's parameter, not in distance: three moths sit at 1/6, 1/2 and 5/6.
  // The centre is 12 points above the bough.
  const QPointF b = boughPoint((duskIndexOf(f.habits, h) + 0.5) / f.count(), f.size);
  return {b.x(), b.y() - 12};
}

// Draws one wing, a wide and b long, at opening c. Its box ends at the origin, so the turn pivots
// where the wing meets the body; the copied context keeps that turn from the next wing.
void drawWing(ui::GraphicsContext &g, const DuskHabit &h, double a, double b, double c, double degrees, double k) {
  static const ui::Color eye = colorFromHex(u"1B1820");
  ui::GraphicsContext w = g;
  w.rotate(ui::Angle::degrees(degrees));
  const ui::Path wing = BloomPetalShape(k).path({-0.5 * a, -b, a, b});
  w.fill(wing, ui::ShapeStyle::linear(ui::Gradient{h.tint.opacity(0.3 + 0.55 * c), h.tint.opacity(0.18 + 0.5 * c)},
                                      QPointF(0, 0), QPointF(0, -b)));
  w.stroke(wing, h.tint.opacity(0.35 + 0.45 * c), 0.7);
  // The eye spot sits 0.72 of the way from root to tip. At c = 0 it is left out, so a folded wing
  // shows none.
  const double d = 0.14 * a, cy = -0.5 * b - 0.22 * b;
  if (c > 0) w.fill(ui::Path::ellipse({-d, cy - d, 2 * d, 2 * d}), eye.opacity(0.5 * c));
}

}  // namespace

void fillMoths(NatureScene &s) {
  s.background = DuskBackground{{}, colorFromHex(u"27242E"), colorFromHex(u"161419")};
  s.drawStill = [](ui::GraphicsContext &g, const NatureFrame &f) {
    ui::Path bough;
    bough.move(boughPoint(0, f.size));
    for (int k = 1; k <= 40; ++k) bough.addLine(boughPoint(k / 40.0, f.size));
    // The wide dark stroke goes first, and the narrow one over it reads as a lit ridge.
    g.stroke(bough, colorFromHex(u"2E2722"), roundStroke(5));
    g.stroke(bough, colorFromHex(u"3C332B").opacity(0.7), roundStroke(2));
  };
  s.draw = [](ui::GraphicsContext &g, const NatureFrame &f) {
    static const ui::Color body = colorFromHex(u"4A4038");
    for (const DuskHabit &h : f.habits) {
      const int i = duskIndexOf(f.habits, h);
      const double O = f.level(h, kMothOpen);
      // The wings' angle from upright in degrees: 8 when folded, 60 when open, with a flutter of 4
      // either way that fades with the level, so a folded moth keeps still.
      const double S = 8 + 52 * O + 4 * O * std::sin(1.9 * i + 2.3 * f.t);
      const double W = 15 + 7 * O, L = 30 + 8 * O, k = 0.4 + 0.6 * O;
      const QPointF M = mothCentre(h, f);
      ui::GraphicsContext m = g;
      m.translateBy(M.x(), M.y());
      // The smaller rear pair, 26 degrees further out, is drawn first so the front pair overlaps
      // it. The body comes after both and covers the joints.
      drawWing(m, h, 0.7 * W, 0.7 * L, 0.8 * O, -(S + 26), k);
      drawWing(m, h, 0.7 * W, 0.7 * L, 0.8 * O, S + 26, k);
      drawWing(m, h, W, L, O, -S, k);
      drawWing(m, h, W, L, O, S, k);
      m.fill(ui::Path::roundedRect({-2.25, -7.5, 4.5, 15}, 2.25), body);
      for (double deg : {-18.0, 18.0}) {
        ui::GraphicsContext a = m;
        a.rotate(ui::Angle::degrees(deg));
        a.fill(ui::Path::roundedRect({-0.5, -15.5, 1, 9}, 0.5), body);
      }
    }
  };
  s.target = [](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    // The front wing's width plus 36: 51 across when folded, 58 when open. Keep 15 + 7 in step
    // with W in the drawing.
    const double side = 15 + 7 * f.level(h, kMothOpen) + 36;
    return target(h, {side, side}, ui::Circle(), mothCentre(h, f), std::move(toggle));
  };
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    const QPointF b = boughPoint((duskIndexOf(f.habits, h) + 0.5) / f.count(), f.size);
    // Measured from the bough, so the name sits 44 points below the moth's centre and ignores the
    // flutter.
    return caption(h, {b.x(), b.y() + 32});
  };
}

}  // namespace vantry::dusk
