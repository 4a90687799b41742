// The sunflower and the frost star.
#include "RoundSceneKit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantry {

namespace {

// Draws the sunflower and the frost star and picks the sunflower's taps. The sunflower lays a kept
// picture of its leaves and disc first, then the moving florets; drawing and picking both place
// florets through floretPoint and deal them out as k modulo the habit count, so a tap finds the
// habit whose colour is shown. The frost star keeps no picture and redraws specks, arms and
// branches from the frame's time and each habit's progress.
QPointF floretPoint(const RoundFrame &f, qint64 k) {
  using namespace parchment;
  // The square root spreads the florets evenly over the area: floret 30 of 120 lies at half the
  // radius.
  const double rho = std::sqrt(double(k) / double(f.florets.count)) * f.R;
  return f.at(rho, double(k) * f.florets.golden);
}

// The leaves round the head and the dark disc: they stand still for a size.
void drawSunflowerHead(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  const double R = f.R;
  const ui::Color leafColour = hex("3E4630");
  for (int m = 0; m < 18; ++m) {
    const double phi = 2 * pi * m / 18 + 0.12;
    const double e = roundEdgeDistance(f.c, phi, f.w(), f.h());
    const QPointF B = f.at(0.92 * R, phi), T = f.at(e - 4, phi);
    // A quadratic curve goes only halfway to its control point, so the leaf is hw across at its
    // widest: with e at 204 and R at 100, that is 16.
    const double hw = 0.16 * (e - 4 - R);
    const QPointF M = (B + T) / 2;
    ui::Path leafPath;
    leafPath.move(B);
    leafPath.addQuadCurve(T, M + hw * dir(phi - pi / 2));
    leafPath.addQuadCurve(B, M + hw * dir(phi + pi / 2));
    leafPath.closeSubpath();
    g.fill(leafPath, leafColour.opacity(0.35 + 0.2 * hash(m, 2742.96)));
  }
  // Painted after the leaves to cover their bases, which start inside it at 0.92 R.
  g.fill(circle(f.c, 1.02 * R), hex("241F14"));
}

}  // namespace

void drawRoundSunflower(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  // Painted once per size (and radius) and copied under the florets each frame.
  const double scale = art::canvasScale(g);
  // Only the radius enters this key, in steps of 1/4096. The head must not come to depend on time
  // or habits, or the kept picture would go stale.
  const std::uint64_t key = ui::mixHash(0x5F10E7ULL, std::uint64_t(std::llround(f.R * 4096)));
  const QImage &head = art::stillImage(key, f.size, scale, g.environment(), [&f](ui::GraphicsContext &c) { drawSunflowerHead(c, f); });
  art::drawStill(g, head, scale, QRectF(QPointF(0, 0), f.size));
  // With no habits the head is the disc and the leaves alone.
  if (f.habits.empty()) return;
  const int n = int(f.habits.size());
  std::vector<double> progress;
  for (const DuskHabit &h : f.habits) progress.push_back(f.progress(h));
  const ui::Color spark = hex("E9CC7E");
  for (qint64 k = 0; k < f.florets.count; ++k) {
    const int b = int(k % n);
    const QPointF p = floretPoint(f, k);
    const double V = std::sqrt(double(k) / double(f.florets.count));
    // Light spreads from the centre outwards. At progress 0.5 the centre has 0.8 and the rim,
    // where V is 1, has 0.2; the factor 1.6 lets the rim reach exactly 1 at full progress.
    const double lit = std::max(std::min(1.6 * progress[size_t(b)] - 0.6 * V, 1.0), 0.0);
    const double opacity = lit > 0 ? (0.75 + 0.25 * std::sin(b + 1.2 * f.t - 4 * V)) * (0.25 + 0.65 * lit) : 0.12;
    g.fill(circle(p, (2.6 + 4.2 * V) / 2), f.habits[size_t(b)].tint.opacity(opacity));
    if (lit > 0.6) g.fill(circle(p, 1), spark.opacity(0.5 * lit));
  }
}

std::optional<int> pickRoundSunflower(QPointF tap, const RoundFrame &f) {
  using namespace parchment;
  if (f.habits.empty() || f.florets.count <= 0) return std::nullopt;
  qint64 best = 0;
  double nearest = std::numeric_limits<double>::infinity();
  for (qint64 k = 0; k < f.florets.count; ++k) {
    const QPointF p = floretPoint(f, k);
    const double d = std::hypot(tap.x() - p.x(), tap.y() - p.y());
    if (d < nearest) {
      nearest = d;
      best = k;
    }
  }
  // Florets are small, so the nearest one counts up to 60 away; beyond that the tap picks nothing.
  if (nearest >= 60) return std::nullopt;
  return int(best % qint64(f.habits.size()));
}

void drawRoundFrost(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  const double w = f.w(), h = f.h();
  const ui::Color speck = hex("AFC4DC");
  for (int m = 0; m < 70; ++m) {
    // Positions hang on m alone, so the specks stay put and only their twinkle follows the time.
    const double x = hash(m, 6576.87) * w, y = hash(m, 7075.589999999999) * h;
    // Runs from 0 at the centre to 1 at the frame's edge, which makes the outer specks brighter.
    const double edge = std::max(std::abs(x - w / 2) / (w / 2), std::abs(y - h / 2) / (h / 2));
    const double tw = 0.5 + 0.5 * std::sin(m + 0.6 * f.t);
    const double rho = hash(m, 7761.329999999999) + 0.6;
    g.fill(circle({x, y}, rho), speck.opacity(0.05 + 0.13 * edge * tw));
  }
  const ui::Color frost = hex("C9D8E8");
  for (int i = 0; i < int(f.habits.size()); ++i) {
    const DuskHabit &habit = f.habits[size_t(i)];
    const double gp = f.progress(habit), a = f.habitAngle(i);
    const double L = roundEdgeDistance(f.c, a, w, h) - 8;
    const ui::Path arm = line(f.c, f.c + L * dir(a));
    g.stroke(arm, frost.opacity(0.14 + 0.36 * gp), 0.8 + gp);
    if (gp > 0.01) g.stroke(arm, habit.tint.opacity(0.3 * gp), 2.6);
    if (gp <= 0.02) continue;
    for (int q = 0; q <= 10; ++q) {
      const double u = 0.12 + 0.08 * q;
      // Branches sprout from the centre outwards: the first (u 0.12) starts at progress 0.057 and
      // the last (u 0.92) at about 0.44. All are full before progress reaches 1.
      double v = 1.9 * gp - 0.9 * u;
      if (v <= 0) continue;
      v = std::min(v, 1.0);
      const QPointF P = f.c + L * u * dir(a);
      // Branches are longest near the arm's middle, at most 0.13 of its length, and shorten
      // towards both ends.
      const double X = std::sin(pi * u) * 0.13 * L * v;
      for (const double side : {-1.0, 1.0}) {
        const QPointF tip = P + X * dir(a + side * 0.96);
        g.stroke(line(P, tip), frost.opacity(0.28 * v), 0.8);
        g.stroke(line(P, tip), habit.tint.opacity(0.22 * v), 0.8);
        const QPointF twig = P + 0.55 * X * dir(a + side * 0.96);
        g.stroke(line(twig, twig + 0.4 * X * dir(a + side * 0.5)), frost.opacity(0.2 * v), 0.6);
      }
      if (q % 3 == 0)
        g.fill(circle(P, 1.4), ui::Color::white().opacity(0.5 * gp * (0.5 + 0.5 * std::sin(q + 2.1 * f.t + 2 * i))));
    }
  }
}

}  // namespace vantry
