// The citrus slice, the dandelion and the urchin.
#include "RoundSceneKit.h"

#include <algorithm>
#include <cmath>

namespace vantry {

void drawRoundCitrus(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  const double R = f.R, Rp = 0.86 * R;
  g.fill(circle(f.c, R), hex("3A2F16"));
  const ui::Color gland = hex("574722");
  for (int k = 0; k < 60; ++k) {
    const double a = 2 * pi * hash(k, 9880.89), r = Rp + (0.3 + 0.6 * hash(k, 10317.27)) * (R - Rp);
    g.fill(circle(f.at(r, a), 1.2), gland.opacity(0.7));
  }
  const ui::Color pith = hex("D9D2B8");
  g.fill(circle(f.c, 1.015 * Rp), pith.opacity(0.14));
  const int n = int(f.habits.size());
  const ui::StrokeStyle rim{.lineWidth = 1.4, .cap = ui::LineCap::butt, .join = ui::LineJoin::round, .miterLimit = 10, .dash = {}};
  for (int i = 0; i < n; ++i) {
    const DuskHabit &h = f.habits[size_t(i)];
    const double j = f.progress(h);
    const double gap = 0.25 / n + 0.035, a0 = 2 * pi * i / n, a1 = 2 * pi * (i + 1) / n;
    const double start = a0 + gap, span = a1 - gap - start, mid = (a0 + a1) / 2;
    const double rIn = 0.12 * R, rOut = 0.94 * Rp;
    ui::Path wedge;
    wedge.move(f.at(rIn, mid));
    wedge.addLine(f.at(rOut, start));
    for (int k = 0; k <= 10; ++k) wedge.addLine(f.at(rOut, start + span * k / 10));
    wedge.addLine(f.at(rIn, mid));
    wedge.closeSubpath();
    g.fill(wedge, hex("26251E"));
    g.fill(wedge, h.tint.opacity(0.42 * j + 0.12));
    g.stroke(wedge, pith.opacity(0.1 * j + 0.1), rim);
    if (j <= 0.05) continue;
    for (int k = 0; k < 9; ++k) {
      const double a = start + (k + 0.5) * span / 9;
      g.stroke(line(f.at(0.165 * R, a), f.at(0.88 * Rp, a)), h.tint.opacity(0.22 * j), 1.1);
    }
    static constexpr double phase[] = {0, 2.1, 4.2};
    for (int q = 0; q < 3; ++q) {
      const double seed = 9 * i + q;
      const QPointF p = f.at((0.35 + 0.45 * hash(seed, 11906.94)) * Rp, start + hash(seed, 11408.22) * span);
      g.fill(circle(p, 1.6), ui::Color::white().opacity(0.35 * j * (0.5 + 0.5 * std::sin(1.8 * f.t + phase[q] + i))));
    }
  }
  g.fill(circle(f.c, 0.1125 * R), hex("3B372A"));
}

namespace {

// A tuft of seven filaments from `at`, leaning round `direction`, and its seed.
void tuft(ui::GraphicsContext &g, QPointF at, double direction, double length, const ui::Color &colour) {
  using namespace parchment;
  ui::Path p;
  for (int q = -3; q <= 3; ++q) {
    p.move(at);
    p.addLine(at + length * dir(direction + 0.24 * q));
  }
  g.stroke(p, colour, 0.7);
  g.fill(circle(at, 1.2), colour);
}

}  // namespace

void drawRoundDandelion(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  const double cw = f.w(), ch = f.h(), R = f.R;
  const ui::Color drift = hex("C9CDBE").opacity(0.22);
  for (int a = 0; a < 5; ++a) {
    const double v = 26 + 20 * hash(a, 12810.87);
    const double x = std::fmod(900 * hash(a, 13247.25) + v * f.t, cw + 120) - 60;
    const double y = (0.12 + 0.7 * hash(a, 13808.31)) * ch + 16 * std::sin(2 * a + 0.8 * f.t);
    tuft(g, {x, y}, 0.5, 8.8, drift);
  }
  const int n = f.n();
  const double sigma = 2 * pi / n;
  const ui::Color stalk = hex("9AA08E"), silver = hex("D8DECB");
  for (int i = 0; i < int(f.habits.size()); ++i) {
    const DuskHabit &h = f.habits[size_t(i)];
    const double F = art::clamp01(f.progress(h));
    const double sway = 0.02 * std::sin(0.4 * f.t + i);
    for (int k = 0; k < 11; ++k) {
      const double m = k + 13.0 * double(h.id);
      const double beta = i * sigma + (k + 0.5) / 11 * sigma + sway;
      const double alpha = beta + (hash(m, 14868.09) - 0.5) * 0.06 * sigma;
      const double L = (0.88 + 0.12 * hash(m, 15304.47)) * R;
      const QPointF tip = f.at(0.3 * L + 0.7 * L * F, alpha);
      g.stroke(line(f.at(14, alpha), tip), stalk.opacity(0.2 * F + 0.16), 0.7);
      tuft(g, tip, alpha, 11 * (0.6 * F + 0.5), silver.opacity(0.45 * F + 0.1));
      if (F > 0.3) tuft(g, tip, alpha, 11 * 0.35 * F, h.tint.opacity(0.25 * F));
    }
  }
  g.fill(circle(f.c, 13), hex("4A4232"));
  g.fill(circle(f.c, 7), hex("6B5F45"));
}

void drawRoundUrchin(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  const double R = f.R;
  const ui::Path shell = circle(f.c, R);
  g.fill(shell, ui::ShapeStyle::radial(ui::Gradient({hex("2E2E2A"), hex("191916")}), f.c, 10, R));
  g.stroke(shell, hex("44443E").opacity(0.7), 1.2);
  const double sigma = 2 * pi / f.n();
  const ui::Color sleeping = hex("4A4A44").opacity(0.5), spine = hex("3B3B36").opacity(0.75);
  for (int i = 0; i < int(f.habits.size()); ++i) {
    const DuskHabit &h = f.habits[size_t(i)];
    const double A = f.progress(h), Z = (i + 0.5) * sigma;
    for (const int offset : {-1, 1}) {
      const double row = Z + offset * 0.12 * sigma;
      for (int k = 0; k < 8; ++k) {
        const double u = (k + 0.5) * 0.125;
        const QPointF p = f.at(0.92 * u * R, row + 0.05 * std::sin(3 * u));
        const double level = art::clamp01(1.8 * A - 0.8 * u);
        const ui::Color colour = level > 0
                                     ? h.tint.opacity((0.25 + 0.6 * level) * (0.7 + 0.3 * std::sin(1.4 * f.t + i - 4 * u)))
                                     : sleeping;
        g.fill(circle(p, 2.2 + 2.6 * u), colour);
      }
    }
    const double awake = art::clamp01(A);
    for (int j = 0; j < 9; ++j) {
      const double m = j + 17.0 * double(h.id);
      const double alpha = Z + (hash(m, 16488.93) - 0.5) * 0.9 * sigma;
      const double rho = (0.55 + 0.4 * hash(m, 16925.309999999998)) * R;
      const QPointF B = f.at(rho, alpha);
      const double room = roundEdgeDistance(f.c, alpha, f.w(), f.h()) - rho - 6;
      const double shortLength = 0.5 * R;
      const double length = shortLength + awake * (std::max(shortLength, room) - shortLength);
      const ui::Path p = line(B, B + length * dir(alpha + 0.015 * A * std::sin(j + 0.7 * f.t + 2 * i)));
      g.stroke(p, spine, roundCapped(2.2));
      if (A > 0.02) g.stroke(p, h.tint.opacity(0.3 * A), roundCapped(1.2));
    }
  }
}

double swiftOrbitRadius(int i, int count, double R) { return count >= 2 ? R * (0.3 + 0.7 * i / (count - 1)) : R; }

double swiftShownAngle(double flying, double f) {
  using namespace parchment;
  // The flying angle has turned many times since 2001: blend from six o'clock
  // towards the nearest equivalent of it, so the bird never jumps round.
  const double turn = 2 * pi;
  const double delta = std::remainder(flying - pi, turn);
  return pi + f * delta;
}

void drawRoundSwifts(ui::GraphicsContext &g, const RoundFrame &f) {
  using namespace parchment;
  const int count = int(f.habits.size());
  const double R = f.R;
  const ui::Color guide = hex("8A927E");
  for (int k = 0; k < count + 2; ++k) {
    const bool orbit = k < count;
    const double r = orbit ? swiftOrbitRadius(k, count, R) : R * (1.12 + 0.14 * (k - count + 1));
    g.stroke(circle(f.c, r), guide.opacity(orbit ? 0.14 : 0.07),
             ui::StrokeStyle{.lineWidth = 0.8, .cap = ui::LineCap::butt, .join = ui::LineJoin::miter, .dash = {1, 5}});
  }
  const ui::Color stalk = hex("3B342B");
  for (const double th : {-0.5, 0.0, 0.5}) {
    ui::Path p;
    p.move(f.c + QPointF(0, 16));
    p.addQuadCurve(f.c + QPointF(22 * std::sin(th), 4 - 22 * std::cos(th)), f.c + QPointF(0, -2));
    g.stroke(p, stalk, roundCapped(2));
  }
  g.fill(ui::Path::ellipse(QRectF(f.c.x() - 9, f.c.y() + 8, 18, 9)), hex("4A4033"));
  for (int i = 0; i < count; ++i) {
    const DuskHabit &h = f.habits[size_t(i)];
    const double fl = f.progress(h);
    const double r = swiftOrbitRadius(i, count, R);
    const double direction = i % 2 == 0 ? 1 : -1;
    const double id = double(h.id);
    const double flying = 1.7 * id + (0.22 + 0.1 * hash(id, 19107.21)) * direction * f.t;
    const double th = swiftShownAngle(flying, fl);
    const ui::Color kappa = h.tint.opacity(0.6 * fl + 0.3);
    if (fl > 0.3) {
      const double phi = th - pi / 2;
      for (int k = 1; k <= 3; ++k) {
        ui::Path trail;
        trail.addArc(f.c, r, ui::Angle::ofRadians(phi - 0.09 * k * direction), ui::Angle::ofRadians(phi), direction < 0);
        g.stroke(trail, h.tint.opacity(0.1 * fl / k), 1.4);
      }
    }
    const QPointF P = f.at(r, th);
    const double flap = (0.25 * fl + 0.35) * std::sin(3 * i + 8 * f.t);
    const double eta = th + direction * pi / 2, E = 1.15 - flap * fl, lambda = 9 + 4 * fl;
    for (const double side : {-1.0, 1.0}) {
      ui::Path wing;
      wing.move(P);
      wing.addQuadCurve(P + lambda * dir(eta + side * E), P + 0.6 * lambda * dir(eta + side * E - side * 0.4));
      g.stroke(wing, kappa, roundCapped(1.8));
    }
    g.fill(circle(P, 2.2), kappa);
  }
}

std::optional<int> pickRoundSwifts(QPointF tap, const RoundFrame &f) {
  using namespace parchment;
  const int count = int(f.habits.size());
  const double d = std::hypot(tap.x() - f.c.x(), tap.y() - f.c.y());
  std::optional<int> best;
  double nearest = 46;
  for (int i = 0; i < count; ++i) {
    const double e = std::abs(d - swiftOrbitRadius(i, count, f.R));
    if (e < nearest) {
      nearest = e;
      best = i;
    }
  }
  return best;
}

}  // namespace vantry
