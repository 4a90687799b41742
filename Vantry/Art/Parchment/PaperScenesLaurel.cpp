// Laurel, sun, still water, vine and daisy ring.
#include "PaperScenes.h"

#include "PaperSceneKit.h"

#include <algorithm>
#include <cmath>

namespace vantry {

// Each habit is a pair of leaves on the ring, a large one and a smaller one further round. The
// sway is not scaled by the level, so undone habits stir as well.
void drawPaperLaurel(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double t = nf.t;
  const double R = f.R();
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    const double u = 0.02 * std::sin(0.5 * t + i);
    // th + pi / 2 runs along the ring; taking off 0.42 rad tips the leaf outward from it.
    const double phi = th + pi / 2 - 0.42 + u;
    const double len = (0.38 + 0.1 * L) * R;
    const QPointF base = f.at(R, th - 0.1);
    inkOrTint(g, leaf(base, phi, len, 0.3), L, h.tint, 0.7 * L, 0.85, 0.22, 1);
    // The pale midrib is drawn after the leaf so that it shows on top, and it stops at 0.8 of the
    // length, short of the point.
    if (L > 0.4) g.stroke(line(base, art::clockPoint(base, 0.8 * len, phi)), PaperPalette::paperLight().opacity(0.6 * L), 0.7);
    // phi already contains u, so adding it again swings the smaller leaf twice as far, up to 0.04
    // rad against 0.02.
    inkOrTint(g, leaf(f.at(0.97 * R, th + 0.16), phi + 0.28 + u, 0.6 * len, 0.3), L, h.tint, 0.45 * L, 0.55, 0.16, 1);
  }
}

void drawPaperSun(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double R = f.R();
  const ui::Path core = circle(f.c(), 0.16 * R);
  g.fill(core, PaperPalette::gold().opacity(0.16));
  g.stroke(core, PaperPalette::gold().opacity(0.65), 1.2);
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    // A ray starts at 0.3 R, clear of the 0.16 R core. It ends at 0.58 R for L = 0, so an undone
    // habit still has a short ray, at 0.9 R for L = 0.5 and at 1.22 R for L = 1.
    const double end = 0.3 * R + 0.28 * R + 0.64 * R * L;
    const ui::Color colour = shown(L) ? h.tint.opacity(0.3 + 0.55 * L) : ink().opacity(0.18);
    g.stroke(line(f.at(0.3 * R, th), f.at(end, th)), colour, roundCapped(1 + L));
    // The opacity starts from 0 at L = 0.6, so the gold dot beyond the tip fades in without a
    // jump, reaching 0.8 at L = 1.
    if (L > 0.6) g.fill(circle(f.at(end + 5, th), 2), PaperPalette::gold().opacity((L - 0.6) * 2));
  }
}

namespace {
// Drawing, labels and taps all take their radii from here, so a change moves them together. With n
// = 4 the rings lie at 0.505, 0.71, 0.915 and 1.12 R; the last is at 1.12 R for any n from 1 up.
double rippleRadius(int i, int n, double R) { return (0.3 + 0.82 * (i + 1) / n) * R; }
}  // namespace

// The stone is a fixed 5 units in radius and does not grow with the picture.
void paperRipplesStone(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  g.fill(paperWobblePath(nf.c, 5, 5, 3, 0.04), ink().opacity(0.55));
}

void drawPaperRipples(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 2.2};
  const auto &habits = nf.habits;
  const double R = f.R();
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), r = rippleRadius(i, f.n(), R);
    // The dashed track fades as the tinted arc takes over and is dropped at 0.98, where its
    // opacity would be under 0.003.
    if (L < 0.98) strokeKeptCircle(g, f.c(), r, ink(), 0.13 * (1 - L), dashed(0.9, 1.5, 6));
    if (shown(L)) {
      ui::Path arc;
      // Starts at twelve o'clock, which is -90 degrees here, and runs clockwise: L = 0.25 ends at
      // 0 degrees, three o'clock.
      arc.addArc(f.c(), r, ui::Angle::degrees(-90), ui::Angle::degrees(-90 + 360 * L), false);
      g.stroke(arc, h.tint.opacity(0.35 + 0.45 * L), roundCapped(1.6));
    }
  }
}

QPointF paperRipplesLabel(int i, const NatureFrame &nf) {
  using namespace parchment;
  const double r = rippleRadius(i, int(nf.habits.size()), nf.R);
  // 0.7071 is the sine and cosine of 45 degrees, so each label lies on its own ring, up and to the
  // right of the centre.
  return {nf.c.x() + 0.7071 * r, nf.c.y() - 0.7071 * r};
}

// Only the tap's distance from the centre counts, so a ring can be hit anywhere around it, on its
// undrawn part too. On an exact tie the inner ring wins, as the comparison is strict.
std::optional<qint64> resolvePaperRipples(QPointF tap, const NatureFrame &nf) {
  using namespace parchment;
  const auto &habits = nf.habits;
  if (habits.empty()) return std::nullopt;
  const double d = std::hypot(tap.x() - nf.c.x(), tap.y() - nf.c.y());
  const int n = int(habits.size());
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (std::abs(d - rippleRadius(i, n, nf.R)) < std::abs(d - rippleRadius(best, n, nf.R))) best = i;
  // The nearest ring still has to be within 44 units, so taps far outside the rings select
  // nothing.
  if (std::abs(d - rippleRadius(best, n, nf.R)) < 44) return habits[size_t(best)].id;
  return std::nullopt;
}

void drawPaperVine(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 2.4};
  const auto &habits = nf.habits;
  const double R = f.R();
  const int n = f.n();
  // A clock angle as the platform's arc angle, which starts at three o'clock.
  const auto arcAngle = [](double a) { return ui::Angle::ofRadians(a - pi / 2); };
  for (int i = 0; i < n; ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h);
    // Each habit owns an equal arc, clockwise from twelve o'clock; the 0.05 rad cut from both ends
    // leaves a gap of 0.1 rad between neighbours.
    const double a0 = 2 * pi * i / n + 0.05, a1 = 2 * pi * (i + 1) / n - 0.05;
    if (L < 0.98) {
      ui::Path whole;
      whole.addArc(f.c(), R, arcAngle(a0), arcAngle(a1), false);
      g.stroke(whole, ink().opacity(0.14 * (1 - L)), dashed(1, 0.5, 6.5));
    }
    if (!shown(L)) continue;
    ui::Path stem;
    stem.addArc(f.c(), R, arcAngle(a0), arcAngle(a0 + (a1 - a0) * L), false);
    g.stroke(stem, PaperPalette::barkBrown().opacity(0.75), roundCapped(1.8));
    static constexpr double along[] = {0.22, 0.52, 0.82};
    for (int k = 0; k < 3; ++k) {
      // Leaves come one after another along the stem: L = 0.5 gives w = 0.8 and 0.4 and skips the
      // third, while L = 1 gives 1.6, 1.2 and 0.8, the first two capped at full size.
      const double w = 1.6 * L - 0.4 * k;
      if (w <= 0.05) continue;
      const double s = std::min(w, 1.0);
      // Places are shares of the whole arc, not of the stem drawn so far, so leaves do not slide
      // as the stem grows.
      const double a = a0 + along[k] * (a1 - a0);
      const QPointF base = f.at(R, a);
      const double dir = a + (k == 1 ? -0.5 : 0.5), len = 0.22 * R * s;
      const ui::Path p = leaf(base, dir, len, 0.3);
      g.fill(p, h.tint.opacity(0.65 * s));
      g.stroke(p, h.tint.opacity(0.8), 1);
      g.stroke(line(base, art::clockPoint(base, 0.8 * len, dir)), PaperPalette::paperLight().opacity(0.5 * s), 0.7);
    }
  }
}

void drawPaperDaisies(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double t = nf.t;
  const double R = f.R();
  const ui::Color &green = PaperPalette::leafGreen();
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    const double s = std::sin(1.3 * i + 0.55 * t);
    // Only the head and the stem's control point follow s; the foot and the stem leaf stay fixed,
    // so the stem bends instead of sliding round. Every stem moves, whatever its level.
    const QPointF head = f.at(R, th + 0.015 * s);
    ui::Path stem;
    stem.move(f.at(0.45 * R, th));
    stem.addQuadCurve(head, f.at(0.72 * R, th + 0.03 * s));
    g.stroke(stem, green.opacity(0.55), 1.1);
    const ui::Path stemLeaf = leaf(f.at(0.62 * R, th), th + 0.7, 0.1 * R, 0.3);
    g.fill(stemLeaf, green.opacity(0.4));
    g.stroke(stemLeaf, green.opacity(0.5), 1);
    if (L < 0.15) {
      // The id goes into the outline, so a bud keeps its own shape in every frame.
      const ui::Path bud = paperWobblePath(head, 4.4, 4.4, double(h.id), 0.04);
      g.fill(bud, h.tint.opacity(0.35));
      g.stroke(bud, ink().opacity(0.35), 0.9);
      continue;
    }
    // As with the blossoms, 0.15 maps to 0 and 1 to 1, so the petals lengthen from nothing once
    // the bud is gone.
    const double o = std::min((L - 0.15) / 0.85, 1.0);
    for (int k = 0; k < 8; ++k) {
      const ui::Path petal = leaf(head, th + 2 * pi * k / 8, 0.17 * R * o, 0.24);
      g.fill(petal, PaperPalette::paperLight().opacity(0.9));
      g.stroke(petal, ink().opacity(0.14), 1);
    }
    // Drawn after the petals to cover their shared root. The petals are paper coloured, so the
    // ring around this disc is what carries the habit's tint on an open flower.
    g.fill(circle(head, 0.052 * R), PaperPalette::gold().opacity(0.9));
    g.stroke(circle(head, 0.052 * R + 2), h.tint.opacity(0.85), 1.4);
  }
}

}  // namespace vantry
