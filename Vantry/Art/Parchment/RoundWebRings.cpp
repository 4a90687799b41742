// The orb web and the growth rings.
#include "RoundSceneKit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantry {

// Two spokes for each step of f.n(), all cut where roundEdgeDistance ends, then nine threads
// strung between them, then the dew on top. Every position is worked out from f, so nothing is
// kept between calls.
void drawRoundWeb(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  const ui::Color web = hex("9FA89A");
  const int n = f.n(), spokes = 2 * n;
  const double R = f.R;
  for (int k = 0; k < spokes; ++k) {
    const double a = 2 * pi * k / spokes;
    const QPointF end = f.c + roundEdgeDistance(f.c, a, f.w(), f.h()) * dir(a);
    if (k % 2 == 0) g.stroke(line(f.c, end), web.opacity(0.26), 1.0);
    else g.stroke(line(f.c, end), web.opacity(0.15), 0.6);
  }
  for (int j = 1; j <= 9; ++j) {
    // Threads run from about 0.236 R (j = 1) to exactly R (j = 9), which leaves the hub open.
    const double r = (0.14 + 0.86 * j / 9) * R;
    ui::Path ring;
    for (int k = 0; k < spokes; ++k) {
      ring.move(f.at(r, 2 * pi * k / spokes));
      // The control point sits halfway between two spokes at 0.94 of the radius, so each thread
      // sags towards the hub.
      ring.addQuadCurve(f.at(r, 2 * pi * (k + 1) / spokes), f.at(0.94 * r, 2 * pi * (k + 0.5) / spokes));
    }
    g.stroke(ring, web.opacity(j % 2 == 1 ? 0.18 : 0.14), 0.6);
  }
  static constexpr double along[] = {0.34, 0.48, 0.62, 0.76, 0.90};
  for (int i = 0; i < int(f.habits.size()); ++i) {
    const DuskHabit &h = f.habits[size_t(i)];
    const double gp = f.progress(h);
    if (gp <= 0.02) continue;
    const double s = 2.2 * gp, a = f.habitAngle(i);
    for (int j = 0; j < 5; ++j) {
      // Beads appear one after another from the hub outward: bead j starts once 2.2 gp passes 0.28
      // j. The last (j = 4) starts near gp 0.51 and is full near 0.96, so a finished habit shows
      // all five.
      double v = s - 0.28 * j;
      if (v <= 0) continue;
      v = std::min(v, 1.0);
      const QPointF p = f.c + along[j] * R * dir(a);
      const double rho = (6.5 - 0.8 * j) * v;
      const double tw = 0.6 + 0.4 * std::sin(1.3 * j + 1.6 * f.t + i);
      const ui::Gradient dew({ui::Color::white().opacity(0.55 * v * tw), h.tint.opacity(0.5 * v), h.tint.opacity(0.12 * v)});
      // The highlight sits up and to the left. The bead's far edge is about 1.42 rho from it, so a
      // gradient of 1.6 rho covers the whole bead.
      g.fill(circle(p, rho), ui::ShapeStyle::radial(dew, p - QPointF(0.3 * rho, 0.3 * rho), 0, 1.6 * rho));
    }
  }
}

namespace {

// Bands touch without gaps: outer(i) equals inner(i + 1). With f.R 200 and f.n() 4 the core is 20
// and the unit 45, so band 0 is 20 to 65 and band 3 ends at 200.
struct Bands {
  double core, unit;
  double inner(int i) const { return core + unit * i; }
  double outer(int i) const { return core + unit * (i + 1); }
};
Bands ringBands(const RoundFrame &f) { return {0.1 * f.R, 0.9 * f.R / f.n()}; }

}  // namespace

// The wobble uses whole multiples of phi, so the last point meets the first without a step. It
// stays within 2.8% of r, and the same seed gives the same outline.
ui::Path grainRingPath(double seed, QPointF c, double r) {
  using namespace parchment;
  ui::Path p;
  for (int q = 0; q <= 64; ++q) {
    const double phi = 2 * pi * q / 64;
    const QPointF point = c + r * (1 + 0.018 * std::sin(3 * phi + 1.7 * seed) + 0.01 * std::sin(7 * phi + seed)) * dir(phi);
    if (q == 0) p.move(point);
    else p.addLine(point);
  }
  p.closeSubpath();
  return p;
}

void drawRoundRings(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  const Bands b = ringBands(f);
  const ui::Color grain = hex("3A2D1E");
  // Each outline is filled as a whole disc, so the largest goes first; in the other order it would
  // cover the rest.
  for (int i = int(f.habits.size()) - 1; i >= 0; --i) {
    const DuskHabit &h = f.habits[size_t(i)];
    const double gp = f.progress(h);
    const double seed = double(h.id);
    const ui::Path outline = grainRingPath(seed, f.c, b.outer(i));
    g.fill(outline, hex(i % 2 == 0 ? "2A2118" : "241C13"));
    if (gp > 0.01) g.fill(outline, h.tint.opacity(0.3 * gp));
    g.stroke(outline, h.tint.opacity(0.15 + 0.45 * gp), 1.2);
    const double span = b.outer(i) - b.inner(i);
    g.stroke(grainRingPath(seed + 31, f.c, b.inner(i) + span / 3), grain.opacity(0.5), 0.5);
    g.stroke(grainRingPath(seed + 62, f.c, b.inner(i) + 2 * span / 3), grain.opacity(0.5), 0.5);
  }
  const ui::Path pith = grainRingPath(99, f.c, b.core);
  g.fill(pith, hex("3A2A16"));
  g.stroke(pith, hex("E9CC7E").opacity(0.25), 1.0);
  for (int m = 0; m < 3; ++m) {
    const double th = 2 * pi * hash(m, 5392.41);
    const double length = roundEdgeDistance(f.c, th, f.w(), f.h()) - b.core;
    ui::Path crack;
    crack.move(f.at(1.1 * b.core, th));
    for (int q = 1; q <= 8; ++q)
      crack.addLine(f.at(b.core + q / 8.0 * length, th + 0.08 * (hash(10 * m + q, 1714.35) - 0.5)));
    g.stroke(crack, ui::Color::black().opacity(0.35), 1.2);
  }
}

// Measures against plain circles, not the wobbling outlines. The core picks nothing; a tap beyond
// the last band picks the last habit.
std::optional<int> pickRoundRings(QPointF tap, const RoundFrame &f) {
  using namespace parchment;
  if (f.habits.empty()) return std::nullopt;
  const Bands b = ringBands(f);
  const double d = std::hypot(tap.x() - f.c.x(), tap.y() - f.c.y());
  if (d <= b.core) return std::nullopt;
  const int count = int(f.habits.size());
  // Outer edges grow with i, so the first one that reaches d is the band. With edges 65, 110, 155
  // and 200, d = 70 gives 1.
  for (int i = 0; i < count; ++i)
    if (b.outer(i) >= d) return i;
  return count - 1;
}

QPointF roundRingsLabel(int i, const RoundFrame &f) {
  using namespace parchment;
  const Bands b = ringBands(f);
  const double r = b.core + b.unit * (i + 0.5);
  QPointF p = f.c + r * QPointF(0.7071067811865475, -0.7071067811865476);
  // The label lies up and to the right of the centre, so only the right and top edges need a
  // limit.
  p.setX(std::min(p.x(), f.w() - 40));
  p.setY(std::max(p.y(), 26.0));
  return p;
}

}  // namespace vantry
