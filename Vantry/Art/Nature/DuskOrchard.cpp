// The orchard: fruit on stalks along one leafy branch, ripe and glowing when done.
#include "Art/Nature/DuskSceneKit.h"

#include <cmath>

namespace vantry::dusk {

// Hangs everything in the scene from one cubic curve whose ends lie 10 beyond the page, so the
// branch has no visible tip. The still slot samples branchPoint for the branch, stalks and leaves,
// while the draw slot adds the fruit that ripens and sways. fruitAnchor joins stalkU and
// stalkLength to give the resting point that draw, target and label share. The target repeats the
// sway so taps follow the fruit, but the caption stays under the resting point.
QPointF branchPoint(double u, QSizeF size) {
  const double w = size.width(), h = size.height();
  return cubicPoint({-10, 0.24 * h}, {0.36 * w, 0.34 * h}, {0.66 * w, 0.22 * h}, {w + 10, 0.36 * h}, u);
}

namespace {

constexpr double kFruitRipen = 2.4;

// The 0.6 and 0.2 keep the row symmetric and clear of both ends: one fruit gets 0.5, and three get
// 0.1875, 0.5 and 0.8125.
double stalkU(int index, int count) { return (index + 0.6) / (std::max(count, 1) + 0.2); }
// The length, from 30 up to 52, depends on the id alone, so a habit keeps its stalk length when
// its index changes.
double stalkLength(qint64 id) { return 30 + 22 * duskHash(id, 5.9); }

}  // namespace

QPointF fruitAnchor(qint64 id, int index, int count, QSizeF size) {
  const QPointF b = branchPoint(stalkU(index, count), size);
  return {b.x(), b.y() + stalkLength(id)};
}

void fillOrchard(NatureScene &s) {
  s.background = DuskBackground{{}, colorFromHex(u"232A26"), colorFromHex(u"121714")};
  s.drawStill = [](ui::GraphicsContext &g, const NatureFrame &f) {
    ui::Path branch;
    branch.move(branchPoint(0, f.size));
    for (int k = 1; k <= 40; ++k) branch.addLine(branchPoint(k / 40.0, f.size));
    g.stroke(branch, colorFromHex(u"33291F"), roundStroke(6));
    g.stroke(branch, colorFromHex(u"463829").opacity(0.6), roundStroke(2.4));
    for (const DuskHabit &h : f.habits) {
      const int i = duskIndexOf(f.habits, h);
      const QPointF b = branchPoint(stalkU(i, f.count()), f.size);
      const double sl = stalkLength(h.id);
      ui::Path stalk;
      stalk.move(b);
      // The stalk stops 8 above the anchor, which is the radius of an unripe fruit, so it meets
      // the top of the fruit at rest; a ripe one, of radius 15, covers its end.
      stalk.addQuadCurve({b.x(), b.y() + sl - 8}, {b.x() + 5, b.y() + sl / 2});
      g.stroke(stalk, colorFromHex(u"3E3226"), roundStroke(1.6));
    }
    const ui::Color leafGreen = colorFromHex(u"4C5A40").opacity(0.55);
    for (int j = 0; j < 14; ++j) {
      const QPointF b = branchPoint(0.02 + 0.96 * j / 13.0, f.size);
      // The angle is measured from straight up and stays below 1.5, short of a quarter turn, so
      // leaves on both sides point upwards once the even ones are mirrored.
      double a = 0.9 + 0.6 * duskHash(j, 9.4);
      if (j % 2 == 0) a = -a;
      const double l = 15 + 8 * duskHash(j, 6.8);
      const QPointF T(b.x() + std::sin(a) * l, b.y() - std::cos(a) * l);
      ui::Path leaf;
      leaf.move(b);
      leaf.addQuadCurve(T, {b.x() + std::sin(a - 0.5) * 0.7 * l, b.y() - std::cos(a - 0.5) * 0.7 * l});
      leaf.addQuadCurve(b, {b.x() + std::sin(a + 0.5) * 0.7 * l, b.y() - std::cos(a + 0.5) * 0.7 * l});
      g.fill(leaf, leafGreen);
    }
  };
  s.draw = [](ui::GraphicsContext &g, const NatureFrame &f) {
    for (const DuskHabit &h : f.habits) {
      const int i = duskIndexOf(f.habits, h);
      const double R = f.level(h, kFruitRipen);
      const double r = 8 + 7 * R;
      // The swing grows from 1.6 to 4 either way as the fruit ripens, and the index shifts the
      // phase so neighbours don't move together.
      const double dx = (0.4 + 0.6 * R) * 4 * std::sin(0.9 * f.t + 1.5 * i);
      const QPointF F = fruitAnchor(h.id, i, f.count(), f.size);
      const QPointF c(F.x() + dx, F.y());
      const ui::Path disc = ui::Path::ellipse({-r, -r, 2 * r, 2 * r});
      // The glow's blur is kept per ripening step: a fruit easing in re-blurs
      // sixteen times, not every frame.
      const double gr = 8 + 7 * std::round(16 * R) / 16;
      // Rounding keeps the glow's radius within about 0.22 of the fruit's: at level 0.53 it is
      // 11.5 against 11.71.
      glowAt(g, c, ui::Path::ellipse({-gr, -gr, 2 * gr, 2 * gr}), h.tint, 8, 0.3 * R);
      const ui::Path at = disc.offsetBy(c.x(), c.y());
      g.fill(at, ui::ShapeStyle::radial(ui::Gradient{h.tint.opacity(0.3 + 0.65 * R), h.tint.opacity(0.18 + 0.55 * R)},
                                        QPointF(c.x() - 0.24 * r, c.y() - 0.36 * r), 1, 1.4 * r));
      g.stroke(at, h.tint.opacity(0.35 + 0.45 * R), 0.8);
      const double hr = 0.2 * r;
      if (R > 0)
        g.fill(ui::Path::ellipse({c.x() - 0.3 * r - hr, c.y() - 0.35 * r - hr, 2 * hr, 2 * hr}),
               ui::Color::white().opacity(0.22 * R));
    }
  };
  s.target = [](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    const int i = duskIndexOf(f.habits, h);
    const double R = f.level(h, kFruitRipen);
    const double r = 8 + 7 * R;
    // This must stay the same expression as in the draw slot, or the tap circle drifts off the
    // moving fruit.
    const double dx = (0.4 + 0.6 * R) * 4 * std::sin(0.9 * f.t + 1.5 * i);
    const QPointF F = fruitAnchor(h.id, i, f.count(), f.size);
    return target(h, {2 * r + 28, 2 * r + 28}, ui::Circle(), {F.x() + dx, F.y()}, std::move(toggle));
  };
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    const QPointF F = fruitAnchor(h.id, duskIndexOf(f.habits, h), f.count(), f.size);
    // The 8 + 7 × level is the fruit's radius, so the caption keeps 18 below its lower edge,
    // moving from 26 to 33 under the anchor as it ripens.
    return caption(h, {F.x(), F.y() + 8 + 7 * f.level(h, kFruitRipen) + 18});
  };
}

}  // namespace vantry::dusk
