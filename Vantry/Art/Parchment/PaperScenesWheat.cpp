// Wheat crown, rain wheel, nest, shingle ring and star anise.
#include "PaperScenes.h"

#include "PaperSceneKit.h"

#include "Art/SceneKit/BloomPetal.h"

#include <algorithm>
#include <cmath>

namespace vantry {

// An ear is a stalk to 0.62 R with six pairs of kernels above it, the last at 0.995 R. The sway
// turns the whole ear by one angle, which keeps the kernels on their stalk.
void drawPaperWheat(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 2.2};
  const auto &habits = nf.habits;
  const double t = nf.t;
  const double R = f.R();
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h);
    const double a = f.theta(i) + 0.012 * std::sin(1.4 * i + 0.5 * t);
    g.stroke(line(f.at(0.18 * R, a), f.at(0.62 * R, a)), ink().opacity(0.25), 1);
    for (int k = 0; k < 6; ++k) {
      const QPointF P = f.at((0.62 + 0.075 * k) * R, a);
      // Pairs ripen from the stalk outward. At L = 0.5, F is 1, 0.72, 0.44 and 0.16, then 0 for
      // the last two; at L = 1 the outermost pair reaches 0.6.
      const double F = art::clamp01(2 * L - 0.28 * k);
      for (const int s : {-1, 1}) {
        const double H = a + 0.42 * s;
        const QPointF T = art::clockPoint(P, 0.085 * R, H);
        const QPointF mid = art::clockPoint(P, 0.045 * R, H);
        ui::Path kernel;
        kernel.move(P);
        // Out to the tip and back again, with control points on opposite sides of the axis. On the
        // same side the two curves would coincide and the kernel would have no area.
        kernel.addQuadCurve(T, art::clockPoint(mid, 0.03 * R, H - s * pi / 2));
        kernel.addQuadCurve(P, art::clockPoint(mid, 0.03 * R, H + s * pi / 2));
        kernel.closeSubpath();
        if (F > 0.05) {
          g.fill(kernel, h.tint.opacity(0.7 * F));
          g.stroke(kernel, h.tint.opacity(0.85), 0.8);
        } else {
          g.stroke(kernel, ink().opacity(0.2), 0.8);
        }
        // The bristle is drawn for unripe kernels too, and only its opacity follows F, from 0.18
        // to 0.48.
        g.stroke(line(T, art::clockPoint(T, 0.16 * R, a + 0.1 * s)), PaperPalette::gold().opacity(0.18 + 0.3 * F), 0.6);
      }
    }
  }
}

void drawPaperRaindrops(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double R = f.R();
  for (const double r : {0.22, 0.34}) g.stroke(circle(f.c(), r * R), ink().opacity(0.1), 0.7);
  // Built once around the origin and reused for each habit; the transform below puts it in place.
  const ui::Path drop = BloomPetalShape(0.85).path(QRectF(-0.13 * R, -0.19 * R, 0.26 * R, 0.38 * R));
  const ui::Path highlight = ui::Path::ellipse(QRectF(-0.16 * 0.26 * R, -0.05 * 0.38 * R, 3.5, 5));
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    const QPointF P = f.at(0.82 * R, th);
    // The move and turn go on a copy, so they do not add up from one drop to the next.
    ui::GraphicsContext local = g;
    local.translateBy(P.x(), P.y());
    // Has to follow the translation, so that the drop turns about its own centre and not about the
    // canvas origin. The half turn points the top of the path at the centre of the wheel.
    local.rotate(ui::Angle::ofRadians(th + pi));
    if (shown(L)) {
      local.fill(drop, h.tint.opacity(0.55 * L));
      local.fill(highlight, PaperPalette::paperLight().opacity(0.65 * L));
      local.stroke(drop, h.tint.opacity(0.85), 1);
    } else {
      local.stroke(drop, ink().opacity(0.24), 1);
    }
  }
}

namespace {
// Six or more eggs need a wider ring. drawPaperNest and resolvePaperNest both call this, which
// keeps the tap targets on the eggs.
double eggRing(int n, double R) { return (n < 6 ? 0.34 : 0.42) * R; }
}  // namespace

void paperNestTwigs(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const QPointF c = nf.c;
  const double R = nf.R;
  for (int k = 0; k < 5; ++k) {
    // Sizes repeat every three rings: 0.78, 0.87, 0.96, 0.78, 0.87. The hashes depend on k alone,
    // so the twigs look the same on each call.
    const double size = 0.78 + 0.09 * (k % 3), squash = 0.92 + 0.05 * art::hash2(k, 12.9);
    const ui::Color &colour = k % 2 == 1 ? ink() : PaperPalette::barkBrown();
    g.stroke(paperWobblePath(c, size * R, size * R * squash, 7 * k, 0.05), colour.opacity(0.22 + 0.1 * art::hash2(k, 14.1)),
             1.1);
  }
}

void drawPaperNest(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double R = f.R();
  const double re = eggRing(f.n(), R);
  const ui::Path egg = ui::Path::ellipse(QRectF(-0.105 * R, -0.14 * R, 0.21 * R, 0.28 * R));
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    const QPointF P = f.at(re, th);
    ui::GraphicsContext local = g;
    local.translateBy(P.x(), P.y());
    // Only a small part of the angle is used, so eggs tilt a little and do not turn to face the
    // centre: th = pi gives about 27 degrees.
    local.rotate(ui::Angle::ofRadians(0.15 * th));
    if (shown(L)) {
      local.fill(egg, h.tint.opacity(0.45 * L));
      for (int j = 0; j < 5; ++j) {
        // Keyed by the id so that speckles stay put; 11 is above the highest j, which keeps the
        // keys of different ids apart.
        const double s = 11.0 * double(h.id) + j;
        // 0.147 and 0.196 are 0.7 of the egg's width and height. For hashes from 0 to 1, the
        // speckle's corner is at most 0.7 of each half axis away, and 0.49 + 0.49 = 0.98 is still
        // inside the ellipse.
        local.fill(ui::Path::ellipse(QRectF((art::hash2(s, 15.7) - 0.5) * 0.147 * R, (art::hash2(s, 16.3) - 0.5) * 0.196 * R,
                                            1.6, 1.6)),
                   ink().opacity(0.35 * L));
      }
      local.stroke(egg, h.tint.opacity(0.8), 1);
    } else {
      local.stroke(egg, ink().opacity(0.28), 1);
    }
  }
}

std::optional<qint64> resolvePaperNest(QPointF tap, const NatureFrame &nf) {
  using namespace parchment;
  const auto &habits = nf.habits;
  const int n = int(habits.size());
  std::optional<qint64> best;
  // The starting value doubles as the reach: an egg centre 70 units away or more is never chosen,
  // and with no habits the result stays empty.
  double nearest = 70;
  for (int i = 0; i < n; ++i) {
    // Eggs sit in the middle of their sectors, hence the half: with four habits the first is at 45
    // degrees.
    const QPointF P = art::clockPoint(nf.c, eggRing(n, nf.R), 2 * pi * (i + 0.5) / n);
    const double d = std::hypot(tap.x() - P.x(), tap.y() - P.y());
    if (d < nearest) {
      nearest = d;
      best = habits[size_t(i)].id;
    }
  }
  return best;
}

void drawPaperShingles(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double R = f.R();
  for (const double r : {0.62, 1.38}) g.stroke(circle(f.c(), r * R), ink().opacity(0.08), 0.7);
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h);
    const QPointF P = f.at(R, f.theta(i));
    // The size comes from the id, so a stone is the same in every frame; for hashes from 0 to 1
    // the half width runs from 0.16 R to 0.21 R.
    const double rx = (0.16 + 0.05 * art::hash2(double(h.id), 18.3)) * R, ry = 0.78 * rx;
    const ui::Path stone = paperWobblePath(P, rx, ry, 3.0 * double(h.id), 0.1);
    // A stone keeps its shape while it is inked in: its fill, sheen and
    // outlines are kept per habit and fade in as copies.
    const QRectF area = stone.boundingRect().adjusted(-1, -1, 1, 1);
    // The tint is part of the key, so a habit given a new colour does not reuse pictures kept in
    // the old one.
    const std::uint64_t key = colourKey(ui::mixHash(0x5419C1E0ULL, std::uint64_t(h.id)), h.tint);
    const auto kept = [&](std::uint64_t part, double opacity, const std::function<void(ui::GraphicsContext &)> &draw) {
      // The part number tells a stone's pieces apart; two pieces sharing a number would share one
      // key.
      drawKept(g, ui::mixHash(key, part), area, opacity, draw);
    };
    if (shown(L)) {
      // The fill is drawn in the full tint and the level goes in as the opacity, so the drawing
      // itself does not depend on L.
      kept(1, 0.6 * L, [&](ui::GraphicsContext &c) { c.fill(stone, h.tint); });
      ui::Path sheen;
      // The arc's top is 0.67 rx above the stone's centre, inside the nominal half height of 0.78
      // rx.
      sheen.addArc(QPointF(P.x(), P.y() - 0.12 * rx), 0.55 * rx, ui::Angle::degrees(-150), ui::Angle::degrees(-40), false);
      kept(2, 0.55 * L, [&](ui::GraphicsContext &c) { c.stroke(sheen, PaperPalette::paperLight(), roundCapped(1.2)); });
      kept(3, 1, [&](ui::GraphicsContext &c) { c.stroke(stone, h.tint.opacity(0.8), 1); });
    } else {
      // A number of its own, because this outline has another colour than part 3 under the same
      // key.
      kept(4, 1, [&](ui::GraphicsContext &c) { c.stroke(stone, ink().opacity(0.28), 1); });
    }
  }
}

// The hub's nominal radius is 0.13 R and drawPaperAnise roots its pods at 0.117 R, a little inside
// the edge, so no gap shows between them.
void paperAniseHub(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const QPointF c = nf.c;
  const double R = nf.R;
  const ui::Path hub = paperWobblePath(c, 0.13 * R, 0.13 * R, 21, 0.06);
  g.fill(hub, PaperPalette::barkBrown().opacity(0.5));
  g.stroke(hub, ink().opacity(0.35), 1);
}

void drawPaperAnise(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double R = f.R();
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    const QPointF B = f.at(0.117 * R, th);
    // Pods keep their length of 0.68 R at every level; the shape factor goes from 0.16 to 0.3 and
    // the colour changes.
    inkOrTint(g, leaf(B, th, 0.68 * R, 0.16 + 0.14 * L), L, h.tint, 0.6 * L, 0.85, 0.24, 1.1);
    if (L > 0.4) {
      // 0.3264 R is 0.48 of the pod's length, so the seed lies just short of the middle.
      const QPointF seed = art::clockPoint(B, 0.3264 * R, th);
      // Zero at L = 0.4, so the seed fades in smoothly, up to 0.9 at L = 1.
      g.fill(circle(seed, 3.4), PaperPalette::gold().opacity(1.5 * (L - 0.4)));
      g.fill(ui::Path::ellipse(QRectF(seed.x() - 1.36, seed.y() - 1.7, 1.6, 1.6)),
             PaperPalette::paperLight().opacity((L - 0.4) / 0.75));
    }
  }
}

}  // namespace vantry
