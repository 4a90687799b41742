// Flock, blossom twig, shell, poppy pod and crown.
#include "PaperScenes.h"

#include "PaperSceneKit.h"

#include <algorithm>
#include <cmath>

namespace vantry {

// Each bird is two curved strokes from one point on the ring, opening as a V around the ring's
// tangent. The level widens the V, lengthens the wings and scales the movement, so a bird at level
// 0 stays folded and still.
void drawPaperBirds(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double t = nf.t;
  const double R = f.R();
  g.stroke(circle(f.c(), R), ink().opacity(0.08), dashed(0.8, 1, 6));
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    // The drift and the flap below are both multiplied by L, and the 1.7 * i and 2.4 * i phases
    // keep neighbours from moving in step.
    const double a = th + 0.015 * L * std::sin(1.7 * i + 0.6 * t);
    const QPointF P = f.at(R, a);
    const double b = th + pi / 2;
    const double flap = 0.25 * L * std::sin(2.4 * i + 6 * t);
    // At L = 1 a wing is 0.18 R long and its half angle swings between 0.95 and 1.45 rad; at L = 0
    // it is 0.1 R long and fixed at 0.35 rad.
    const double W = (0.1 + 0.08 * L) * R, S = 0.35 + 0.85 * L - flap;
    const ui::Color colour = shown(L) ? h.tint.opacity(0.35 + 0.55 * L) : ink().opacity(0.3);
    for (const double side : {-1.0, 1.0}) {
      ui::Path wing;
      wing.move(P);
      wing.addQuadCurve(art::clockPoint(P, W, b + side * S), art::clockPoint(P, 0.6 * W, b + side * S - side * 0.4));
      g.stroke(wing, colour, roundCapped(1.4));
    }
    g.fill(circle(P, 1.6), colour);
  }
}

// Reads only the centre and radius, not the habits or the time, so the ring stays the same while
// the flowers change. drawPaperBlossoms does not draw it: it has to be painted first for the
// flowers to lie on top.
void paperBlossomsTwig(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const QPointF c = nf.c;
  const double R = nf.R;
  g.stroke(paperWobblePath(c, R, R, 31, 0.025), PaperPalette::barkBrown().opacity(0.6), 1.6);
}

void drawPaperBlossoms(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double R = f.R();
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    const QPointF P = f.at(R, th);
    // Below 0.15 the habit is a closed bud with two short sepals, set 0.5 rad either side of the
    // direction to the centre. The flower code after the continue relies on L being at least 0.15.
    if (L < 0.15) {
      const ui::Path bud = circle(P, 3.6);
      g.fill(bud, h.tint.opacity(0.4));
      g.stroke(bud, ink().opacity(0.3), 0.8);
      for (const double side : {-0.5, 0.5})
        g.stroke(line(P, art::clockPoint(P, 6, th + pi + side)), PaperPalette::leafGreen().opacity(0.6), 0.9);
      continue;
    }
    // Stretches the levels from 0.15 to 1 over the full opening, so petals grow from zero length:
    // L = 0.575 gives o = 0.5. The cap stops a level above 1 from making oversized petals.
    const double o = std::min((L - 0.15) / 0.85, 1.0);
    for (int k = 0; k < 5; ++k) {
      // Five petals stand 72 degrees apart, and the whole flower turns by up to 0.3 rad as it
      // opens.
      const ui::Path petal = leaf(P, th + 0.3 * o + 2 * pi * k / 5, 0.15 * R * o, 0.34);
      g.fill(petal, h.tint.opacity(0.55));
      g.stroke(petal, h.tint.opacity(0.8), 1);
    }
    g.fill(circle(P, 2.4), PaperPalette::gold().opacity(0.9));
  }
}

namespace {

constexpr double kShellTurns = 19.477874452256717;  // 3.1 turns

// A logarithmic spiral: each full turn inward multiplies the radius by 0.4. The outer end lies at
// 1.04 R, one turn in at 0.416 R, and phi = 0 still leaves about 0.06 R, so the curve never
// reaches the centre.
double shellRadius(double phi, double R) { return 1.04 * R * std::pow(0.4, (kShellTurns - phi) / (2 * parchment::pi)); }
QPointF shellPoint(const NatureFrame &nf, double phi) { return art::clockPoint(nf.c, shellRadius(phi, nf.R), phi); }

// Habit i's stretch of the spiral, from its inner end.
std::pair<double, double> shellStretch(int i, int n) {
  using namespace parchment;
  // Habit 0 gets the outermost stretch and the last habit ends at the centre. With n = 4, habit 0
  // covers 0.75 to 1 of the total angle and habit 3 covers 0 to 0.25. The stretches are equal in
  // angle, not in length, and n must be at least 1.
  return {(1 - double(i + 1) / n) * kShellTurns, (1 - double(i) / n) * kShellTurns};
}

}  // namespace

void drawPaperShell(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 2.2};
  const auto &habits = nf.habits;
  const int n = f.n();
  for (int i = 0; i < n; ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h);
    const auto [from, to] = shellStretch(i, n);
    std::vector<QPointF> stretch;
    // 28 steps need 29 points, both ends included; the tinted part below reuses a prefix of the
    // same points, so it lies exactly on the dashed track.
    for (int k = 0; k <= 28; ++k) stretch.push_back(shellPoint(nf, from + (to - from) * k / 28));
    if (L < 0.98) g.stroke(polyline(stretch), ink().opacity(0.13 * (1 - L)), dashed(1, 1, 5));
    if (shown(L)) {
      // Counts whole steps from the inner end, so the colour winds outward: L = 0.5 takes 14
      // steps, or 15 points. The minimum of 1 leaves two points, enough for a line, at very small
      // levels.
      const int m = std::max(int(28 * L), 1);
      g.stroke(polyline(std::vector<QPointF>(stretch.begin(), stretch.begin() + m + 1)), h.tint.opacity(0.4 + 0.45 * L),
               roundCapped(2.2));
    }
  }
}

QPointF paperShellLabel(int i, const NatureFrame &nf) {
  using namespace parchment;
  const auto [from, to] = shellStretch(i, int(nf.habits.size()));
  const double mid = (from + to) / 2;
  // The label sits at the middle angle of the habit's stretch, 22 units outside the curve.
  return art::clockPoint(nf.c, shellRadius(mid, nf.R) + 22, mid);
}

// Finds the nearest of 160 samples along the spiral, then turns that sample's angle back into a
// habit. The tap's own direction would not do, as one direction crosses several turns.
std::optional<qint64> resolvePaperShell(QPointF tap, const NatureFrame &nf) {
  using namespace parchment;
  const auto &habits = nf.habits;
  if (habits.empty()) return std::nullopt;
  const int n = int(habits.size());
  int nearestSample = 0;
  double nearest = std::numeric_limits<double>::infinity();
  for (int j = 0; j < 160; ++j) {
    const QPointF p = shellPoint(nf, j * kShellTurns / 160);
    const double d = std::hypot(tap.x() - p.x(), tap.y() - p.y());
    if (d < nearest) {
      nearest = d;
      nearestSample = j;
    }
  }
  const double phi = nearestSample * kShellTurns / 160;
  // The inverse of shellStretch: with n = 4, sample 100 is at 0.625 of the angle, (1 - 0.625) * 4
  // = 1.5, so habit 1. Sample 0 gives exactly n, which the min brings back to the last habit.
  const int index = std::min(int(std::floor((1 - phi / kShellTurns) * n)), n - 1);
  if (nearest < 60 && index >= 0) return habits[size_t(index)].id;
  return std::nullopt;
}

void drawPaperPoppy(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 1.8};
  const auto &habits = nf.habits;
  const double Rp = 0.52 * f.R();
  const ui::Path pod = circle(f.c(), Rp);
  g.fill(pod, PaperPalette::paleParchment().opacity(0.5));
  g.stroke(pod, ink().opacity(0.35), 1.3);
  const int n = f.n();
  for (int i = 0; i < n; ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h), th = f.theta(i);
    // The rib grows from 0.55 to 0.94 of the pod's radius at L = 1, so it stops short of the
    // outline.
    g.stroke(line(f.at(0.1 * Rp, th), f.at((0.55 + 0.39 * L) * Rp, th)),
             shown(L) ? h.tint.opacity(0.35 + 0.5 * L) : ink().opacity(0.2), roundCapped(1 + 1.1 * L));
    if (L <= 0.3) continue;
    // Seeds appear one after another, each 0.12 behind the last. At L = 0.5, M is 0.4 and four
    // seeds show, with N = 0.4, 0.28, 0.16 and 0.04; at L = 1 all six do.
    const double M = 2 * (L - 0.3);
    for (int j = 0; j < 6; ++j) {
      const double N = std::min(M - 0.12 * j, 1.0);
      if (N <= 0) continue;
      // Seeds are placed from the habit's id, so they stay put from frame to frame. The factor 9
      // exceeds the highest j, which keeps the keys of different ids apart.
      const double s = 9.0 * double(h.id) + j;
      const QPointF seed = f.at((0.28 + 0.55 * art::hash2(s, 27.9)) * Rp, th + (art::hash2(s, 26.3) - 0.5) * (2 * pi / n) * 0.6);
      g.fill(circle(seed, 1.3), h.tint.opacity(0.7 * N));
    }
  }
  g.fill(circle(f.c(), 3), ink().opacity(0.5));
}

// The trunk's nominal radius of 0.11 R ends just inside 0.13 R, where drawPaperCrown starts its
// branches. Nothing here depends on habits or time.
void paperCrownTrunk(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const QPointF c = nf.c;
  const double R = nf.R;
  const ui::Path trunk = paperWobblePath(c, 0.11 * R, 0.11 * R, 41, 0.08);
  g.fill(trunk, PaperPalette::barkBrown().opacity(0.55));
  g.stroke(trunk, ink().opacity(0.4), 1);
}

void drawPaperCrown(ui::GraphicsContext &g, const NatureFrame &nf) {
  using namespace parchment;
  const PaperFrame f{g, nf, 2.2};
  const auto &habits = nf.habits;
  const double t = nf.t;
  const double R = f.R();
  const ui::Color &bark = PaperPalette::barkBrown();
  for (int i = 0; i < f.n(); ++i) {
    const DuskHabit &h = habits[size_t(i)];
    const double L = f.level(h);
    const double a = f.theta(i) + 0.02 * L * std::sin(1.5 * i + 0.45 * t);
    // A fixed bend per habit, taken from its id. The branch leans one way at its middle (0.4 j)
    // and the other way at its tip (-0.3 j), which gives the S shape.
    const double j = (art::hash2(double(h.id), 29.5) - 0.5) * 0.3;
    const QPointF M = f.at(0.55 * R, a + 0.4 * j);
    ui::Path branch;
    branch.move(f.at(0.13 * R, a));
    branch.addQuadCurve(M, f.at(0.32 * R, a + j));
    // Starts where the first curve ended, at M. The leaves below use the same angle, a - 0.3 * j,
    // so the outermost one sits close to this tip.
    branch.addQuadCurve(f.at(1.02 * R, a - 0.3 * j), f.at(0.8 * R, a - 0.6 * j));
    g.stroke(branch, bark.opacity(0.3 + 0.35 * L), roundCapped(1.8));
    g.stroke(line(M, art::clockPoint(M, 0.18 * R, a + 0.7)), bark.opacity(0.3), 1);
    if (L <= 0.05) continue;
    static constexpr double along[] = {0.55, 0.72, 0.87, 1.0};
    for (int k = 0; k < 4; ++k) {
      // Leaves open from the inside out. At L = 0.5, Z is 0.9, 0.55 and 0.2, and the fourth leaf
      // is skipped; at L = 1 the fourth reaches 0.75 of full size.
      const double Z = std::min(1.8 * L - 0.35 * k, 1.0);
      if (Z <= 0.05) continue;
      const QPointF base = f.at(along[k] * R, a - 0.3 * j);
      const double dir = a + (k % 2 == 0 ? 0.55 : -0.55), len = 0.17 * R * Z;
      const ui::Path p = leaf(base, dir, len, 0.3);
      g.fill(p, h.tint.opacity(0.6 * Z));
      g.stroke(p, h.tint.opacity(0.75), 1);
      g.stroke(line(base, art::clockPoint(base, 0.8 * len, dir)), PaperPalette::paperLight().opacity(0.4 * Z), 0.7);
    }
  }
}

}  // namespace vantry
