// Berry twig, feather fan, clover, fairy ring and fern rosette.
#include "PaperScenes.h"

#include "PaperSceneKit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantry {

// Kept as a still and drawn beneath the berries, so it must not depend on the clock or on a
// habit's done level.
void paperBerriesTwig(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const QPointF c = nf.c;
  const double R = nf.R;
  g.stroke(paperWobblePath(c, R, R, 7, 0.02), PaperPalette::barkBrown().opacity(0.6), 1.5);
}

void drawPaperBerries(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double R = f.R();
  const ui::Color &green = PaperPalette::leafGreen();
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    const ui::Path twigLeaf = leaf(f.at(R, th), th + pi / 2 + 0.5, 0.16 * R, 0.3);
    g.fill(twigLeaf, green.opacity(0.45));
    g.stroke(twigLeaf, green.opacity(0.55), 1);
    // The middle berry sits slightly farther out than its two neighbours, which stand 0.1 radians
    // to either side.
    const QPointF berries[] = {f.at(1.1 * R, th - 0.1), f.at(1.15 * R, th), f.at(1.1 * R, th + 0.1)};
    for (int j = 0; j < 3; ++j) {
      const QPointF p = berries[j];
      const ui::Path berry = circle(p, 4.4);
      // The berries fill one after another, each 0.5 behind the last. At L = 0.5 they stand at 1,
      // 0.6 and 0.1; the factor 2.2 lets the third reach full before L gets to 1 (2.2 - 1.0 = 1.2,
      // capped).
      const double fill = std::min(2.2 * L - 0.5 * j, 1.0);
      // Later berries have a negative value at low levels; they take the hollow outline, so it
      // never reaches an opacity.
      if (fill > 0.05) {
        g.fill(berry, h.tint.opacity(0.85 * fill));
        g.fill(ui::Path::ellipse(QRectF(p.x() - 1.54, p.y() - 1.98, 2, 2)), PaperPalette::paperLight().opacity(0.7 * fill));
        g.stroke(berry, h.tint.opacity(0.9), 0.9);
      } else {
        g.stroke(berry, ink().opacity(0.22), 0.9);
      }
    }
  }
}

void drawPaperFeathers(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 2.2};
  const auto &habits = nf.habits;
  const double R = f.R();
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    // Neighbouring feathers bend to opposite sides.
    const double b = i % 2 == 0 ? 0.1 : -0.1;
    // s runs from 0 at the base (0.22 R) to 1 at the tip (1.02 R). The sine is zero at both ends,
    // so base and tip stay on the habit's own angle and the bend is greatest halfway, at 0.05
    // radians.
    const auto quill = [&](double s) { return f.at(0.22 * R + 0.8 * R * s, th + 0.5 * b * std::sin(pi * s)); };
    std::vector<QPointF> points;
    for (int k = 0; k <= 16; ++k) points.push_back(quill(k / 16.0));
    g.stroke(polyline(points), ink().opacity(0.18 + 0.32 * L), roundCapped(1.1));
    if (!shown(L)) continue;
    for (int k = 0; k < 15; ++k) {
      const double s = 0.12 + 0.055 * k;
      // Barbs nearer the base start earlier. At L = 0.3 the value is 0.54 - 0.9 s, which passes
      // 0.03 up to s = 0.56, so the first nine of the fifteen show.
      const double N = 1.8 * L - 0.9 * s;
      if (N <= 0.03) continue;
      const double strength = std::min(N, 1.0);
      const QPointF p = quill(s);
      // The direction comes from a point slightly farther along, so barbs lean with the bend. The
      // last barb is at s = 0.89 and looks ahead to 0.92, still on the quill.
      const double phi = heading(p, quill(s + 0.03));
      // The sine shortens the barbs toward both ends, and the strength makes each one grow out as
      // it appears.
      const double len = std::sin(pi * s) * 0.15 * R * strength;
      for (const double side : {-1.05, 1.05})
        g.stroke(line(p, art::clockPoint(p, len, phi + side)), h.tint.opacity(0.55 * strength), roundCapped(0.8));
    }
  }
}

void drawPaperClover(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double t = nf.t;
  const double R = f.R();
  const QPointF c = f.c();
  ui::Path stem;
  stem.move(c);
  // addQuadCurve takes the end point first and the control point second, the reverse of
  // QPainterPath::quadTo.
  stem.addQuadCurve(c + QPointF(0.5 * R, 1.5 * R), c + QPointF(-0.2 * R, 0.8 * R));
  g.stroke(stem, PaperPalette::leafGreen().opacity(0.5), 1.3);
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h);
    // A slow sway of at most 0.012 radians, offset by i so that the leaflets don't move in step.
    const double a = f.theta(i) + 0.012 * std::sin(0.5 * t + i);
    // The leaflet grows from 0.612 R undone to 0.72 R done, so an undone one already has nearly
    // its full shape.
    const double J = (0.85 + 0.15 * L) * 0.72 * R;
    const QPointF B = f.at(0.1 * R, a);
    const QPointF N = art::clockPoint(B, 0.86 * J, a), T = art::clockPoint(B, J, a);
    const QPointF side = art::clockPoint(B, 0.68 * J, a);
    // These are control points, and a quadratic curve goes only halfway toward its control: set
    // 0.34 J off the axis, they make each side bulge by 0.17 J.
    const QPointF left = art::clockPoint(side, 0.34 * J, a - pi / 2), right = art::clockPoint(side, 0.34 * J, a + pi / 2);
    ui::Path leaflet;
    leaflet.move(B);
    leaflet.addQuadCurve(N, left);
    leaflet.addQuadCurve(N, T);
    leaflet.addQuadCurve(B, right);
    leaflet.closeSubpath();
    inkOrTint(g, leaflet, L, h.tint, 0.65 * L, 0.85, 0.22, 1);
    // Drawn after the fill, which would otherwise cover it, and held back until the leaflet has
    // some colour behind it.
    if (L > 0.3) g.stroke(line(B, art::clockPoint(B, 0.7 * J, a)), PaperPalette::paperLight().opacity(0.55 * L), 0.7);
  }
}

namespace {
// Where mushroom i stands: on an ellipse 1.05 R wide and 0.52 R high.
QPointF fairyBase(int i, const NatureFrame &nf) {
  using namespace parchment;
  // The lower bound of 1 avoids dividing by zero on an empty list. The label routine shares this
  // function, so names stay under their mushrooms.
  const double th = 2 * pi * (i + 0.5) / std::max(int(nf.habits.size()), 1);
  return {nf.c.x() + 1.05 * nf.R * std::sin(th), nf.c.y() - 0.52 * nf.R * std::cos(th)};
}
}  // namespace

QPointF paperFairyRingLabel(int i, const NatureFrame &nf) { return fairyBase(i, nf) + QPointF(0, 16); }

void drawPaperFairyRing(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double R = f.R();
  const QPointF c = f.c();
  const auto baseY = [&](int i) { return fairyBase(i, nf).y(); };
  std::vector<int> order(size_t(f.n()));
  std::iota(order.begin(), order.end(), 0);
  // Painted from the back of the ellipse to the front, so nearer mushrooms cover farther ones.
  // With six habits, 0 and 5 come first and 2 and 3 last.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return baseY(a) < baseY(b); });
  for (const int i : order) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h);
    const double F = fairyBase(i, nf).x(), C = baseY(i);
    // Depth runs from 0 at the back of the ellipse to 1 at the front. A done mushroom's size E
    // then goes from 0.225 R to 0.33 R, and an undone one is a fifth smaller.
    const double depth = (C - (c.y() - 0.52 * R)) / (1.04 * R);
    const double E = (0.75 + 0.35 * depth) * 0.3 * R * (0.8 + 0.2 * L);
    for (int j = -1; j <= 1; ++j) {
      const double x = F + 0.28 * E * j;
      ui::Path blade;
      blade.move({x, C + 2});
      // The tip's offset is seeded by mushroom and blade, not by the clock, so the grass keeps its
      // shape between frames. The seeds 5i to 5i + 2 don't overlap between mushrooms.
      blade.addQuadCurve({x + 6 * (art::hash2(5 * i + j + 1, 9.1) - 0.5), C - 0.24 * E}, {x, C - 0.12 * E});
      g.stroke(blade, PaperPalette::leafGreen().opacity(0.45), 0.8);
    }
    const ui::Path stem = ui::Path::roundedRect(QRectF(F - 0.1 * E, C - 0.52 * E, 0.2 * E, 0.52 * E), 0.1 * E);
    if (shown(L)) g.fill(stem, PaperPalette::paperLight().opacity(0.8 * L));
    g.stroke(stem, ink().opacity(0.25), 0.8);
    // The cap's lower edge lies 2 points below the stem's top, so the two overlap without a gap;
    // the cap has to be drawn after the stem.
    const double yb = C - 0.52 * E + 2, W = 0.85 * E, H = 0.42 * E;
    ui::Path cap;
    cap.move({F - W / 2, yb});
    cap.addQuadCurve({F, yb - H}, {F - W / 2, yb - H});
    cap.addQuadCurve({F + W / 2, yb}, {F + W / 2, yb - H});
    cap.closeSubpath();
    if (shown(L)) {
      g.fill(cap, h.tint.opacity(0.75 * L));
      // The 1.4 is half a spot's width and centres each spot on its place.
      for (const double x : {F - 0.22 * W - 1.4, F - 1.4, F + 0.22 * W - 1.4})
        g.fill(ui::Path::ellipse(QRectF(x, yb - 0.55 * H, 2.8, 2.2)), PaperPalette::paperLight().opacity(0.65 * L));
      g.stroke(cap, h.tint.opacity(0.9), 1);
    } else {
      g.stroke(cap, ink().opacity(0.28), 1);
    }
  }
}

void drawPaperFerns(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 2.4};
  const auto &habits = nf.habits;
  const double t = nf.t;
  const double R = f.R();
  // The frond is 26 equal steps, so its drawn length stays 0.72 R whether coiled or straight; the
  // level changes just the turning.
  const double step = 0.72 * R / 26;
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    double dir = th + 0.03 * std::sin(i + 0.6 * t);
    std::vector<QPointF> p{f.at(0.18 * R, th)};
    for (int k = 2; k <= 27; ++k) {
      // Each step turns more than the one before, which makes the coil. Undone, the first four
      // steps run straight and the rest add up to about 6.9 radians, a little over a full turn;
      // done, the 26 steps turn about 0.16 radians in total.
      dir += std::max((k - 2) / 26.0 - 0.12, 0.0) * 0.72 * (1 - L) + 0.006 * L;
      p.push_back(art::clockPoint(p.back(), step, dir));
    }
    g.stroke(polyline(p), shown(L) ? h.tint.opacity(0.35 + 0.5 * L) : ink().opacity(0.28), roundCapped(1.3));
    for (int j = 5; j <= 23; j += 2) {
      // Leaflets open from the base outward. At L = 0.2 the value is 0.34 - 0.7 j / 26, so those
      // at points 5, 7 and 9 show; at L = 1 even the one at 23 is at full strength.
      const double G = 1.7 * L - 0.7 * j / 26;
      if (G <= 0.05) continue;
      const double strength = std::min(G, 1.0);
      // The frond has points 0 to 26, so j + 1, at most 24, stays inside the list.
      const double phi = heading(p[size_t(j)], p[size_t(j + 1)]);
      const double len = std::sin(pi * j / 26) * 0.09 * R * strength;
      for (const double side : {-1.15, 1.15})
        g.stroke(line(p[size_t(j)], art::clockPoint(p[size_t(j)], len, phi + side)), h.tint.opacity(0.5 * strength),
                 roundCapped(0.9));
    }
  }
}

}  // namespace vantry
