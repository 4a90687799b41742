// The grove: bare trees leaf out when done; the sun climbs with the share done.
#include "Art/Nature/DuskSceneKit.h"

#include <cmath>
#include <numbers>

namespace vantry::dusk {

// The ground line that the hill, the trees and the sun share. On a 600-point scene it waves
// between 357 and 387.
double hillY(double x, QSizeF size) {
  const double w = size.width(), h = size.height();
  return 0.62 * h + 0.025 * h * std::sin(1.3 * std::numbers::pi * x / w + 0.4);
}

// The shift of up to 9 points, for a hash in 0...1, is added before the height is looked up, so a
// shifted tree still meets the slope. The extra 2 points sink its foot into the hill.
QPointF treeBase(int index, int count, QSizeF size) {
  const double x = (index + 0.5) * size.width() / std::max(count, 1) + (duskHash(index, 2.8) - 0.5) * 18;
  return {x, hillY(x, size) + 2};
}

// Share 0 puts the centre 10 points below the hill line, share 1 at 0.16 of the height, with a
// straight line between. On a 600-point scene y goes from about 377 through 236 at one half to 96.
QPointF sunCentre(QSizeF size, double doneShare) {
  const double x = 0.76 * size.width();
  const double y0 = hillY(x, size) + 10;
  return {x, y0 + (0.16 * size.height() - y0) * art::clamp01(doneShare)};
}

namespace {

constexpr double kGroveLeaf = 2.0;

// The crown stands 38 to 64 points above the base for a hash in 0...1. Its height is keyed by id
// and the base by index, so a habit that changes place keeps its tree's height.
QPointF treeCrown(const DuskHabit &h, const NatureFrame &f) {
  const QPointF b = treeBase(duskIndexOf(f.habits, h), f.count(), f.size);
  return {b.x(), b.y() - (duskHash(h.id, 6.1) * 26 + 38)};
}

}  // namespace

void fillGrove(NatureScene &s) {
  s.background = DuskBackground{{}, colorFromHex(u"2A3140"), colorFromHex(u"141820")};
  // The sun lies under the hill: both go in the still, which follows the habit list.
  s.drawStill = [](ui::GraphicsContext &g, const NatureFrame &f) {
    static const ui::Color ground = colorFromHex(u"191E19");
    const double w = f.size.width(), h = f.size.height();
    // The cast keeps the share fractional: 3 of 6 gives 0.5, where integer division would give 0.
    const QPointF sun = sunCentre(f.size, double(duskDoneCount(f.habits)) / f.count());
    // The gradient fades to clear at 44, the disc's own radius, so the sun shows no hard rim.
    g.fill(ui::Path::ellipse({sun.x() - 44, sun.y() - 44, 88, 88}),
           ui::ShapeStyle::radial(ui::Gradient{colorFromHex(u"E9CC7E").opacity(0.9), colorFromHex(u"C99A3F").opacity(0.5),
                                               ui::Color::clear()},
                                  sun, 2, 44));
    ui::Path hill;
    hill.move({0, hillY(0, f.size)});
    // Samples the same curve that places the trees, so their feet follow the drawn edge. The hill
    // is filled after the sun and covers its lower part.
    for (double x = 0; x <= w; x += 8) hill.addLine({x, hillY(x, f.size)});
    hill.addLine({w, h});
    hill.addLine({0, h});
    hill.closeSubpath();
    g.fill(hill, ground);
  };
  s.draw = [](ui::GraphicsContext &g, const NatureFrame &f) {
    static const ui::Color bark = colorFromHex(u"3B3128");
    for (const DuskHabit &h : f.habits) {
      const int i = duskIndexOf(f.habits, h);
      const QPointF B = treeBase(i, f.count(), f.size), C = treeCrown(h, f);
      const double L = f.level(h, kGroveLeaf);
      ui::Path trunk;
      trunk.move(B);
      trunk.addQuadCurve(C, {B.x() + (duskHash(h.id, 7.4) - 0.5) * 10, 0.5 * (B.y() + C.y())});
      g.stroke(trunk, bark, roundStroke(3));
      ui::Path branches;
      for (int j = 0; j < 4; ++j) {
        // Four branches fan out at -0.9, -0.3, 0.3 and 0.9 radians from straight up, each shifted
        // by up to 0.15. Adding j to the seed gives each branch its own shift and length.
        const double a = 0.6 * j - 0.9 + (duskHash(h.id, j + 8.8) - 0.5) * 0.3;
        const double l = duskHash(h.id, j + 3.2) * 12 + 12;
        branches.move(C);
        branches.addLine({C.x() + std::sin(a) * l, C.y() - std::cos(a) * l});
      }
      g.stroke(branches, bark.opacity(0.9), roundStroke(1.4));
      if (L > 0.02) {
        // Breathes by 2% around the level, out of step between trees through i.
        const double sc = (1 + 0.02 * std::sin(i + 0.7 * f.t)) * L;
        const double alpha = 0.5 + 0.5 * L;
        const auto disc = [&](double x, double y, double r, double o) {
          g.fill(ui::Path::ellipse({x - r, y - r, 2 * r, 2 * r}), h.tint.opacity(o));
        };
        // Offsets shrink along with the radii, so the three discs swell out of the crown together
        // instead of appearing apart.
        disc(C.x(), C.y() - 8 * sc - 4, 19 * sc, 0.75 * alpha);
        disc(C.x() - 11 * sc, C.y() + sc - 4, 14 * sc, 0.6 * alpha);
        disc(C.x() + 11 * sc, C.y() + sc - 4, 14 * sc, 0.6 * alpha);
      }
    }
  };
  s.target = [](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    const QPointF c = treeCrown(h, f);
    // The area does not depend on the level, so a bare tree is as easy to tap as a leafy one. It
    // reaches 50 points above the crown and 34 below.
    return target(h, {64, 84}, ui::Rectangle(), {c.x(), c.y() - 8}, std::move(toggle));
  };
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    const QPointF b = treeBase(duskIndexOf(f.habits, h), f.count(), f.size);
    // Hangs from the foot rather than the crown, so the names follow the hill line.
    return caption(h, {b.x(), b.y() + 20});
  };
}

}  // namespace vantry::dusk
