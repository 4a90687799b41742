// The tide pool: anemones on a ring in a rock pool, arms long and swaying when done.
#include "Art/Nature/DuskSceneKit.h"

#include <cmath>
#include <numbers>

namespace vantry::dusk {

namespace {

// Places anemones from their index and id and paints them from their open level and the frame's
// time, with nothing kept between calls. poolCentre and poolRadius feed both the pool's outline
// and anemoneCentre, so the two scale together. The draw, target and label slots share
// anemoneCentre, which doesn't depend on time: the arms sway while body, tap area and caption stay
// put.
constexpr double kAnemoneOpen = 2.2;

QPointF poolCentre(QSizeF size) { return {0.5 * size.width(), 0.52 * size.height()}; }
double poolRadius(QSizeF size) { return 0.4 * std::min(size.width(), size.height()); }

}  // namespace

QPointF anemoneCentre(qint64 id, int index, int count, QSizeF size) {
  // Each anemone gets an equal share of the circle plus a turn below 0.5 from its id. Up to 12
  // habits keep their order round the ring, since their step of 0.52 exceeds that turn.
  const double theta = 2 * std::numbers::pi * (index + 0.5) / std::max(count, 1) + 0.5 * duskHash(id, 3.9);
  const double rho = 0.38 + 0.28 * duskHash(id, 6.6);
  const QPointF P = poolCentre(size);
  const double R = poolRadius(size);
  return {P.x() + std::cos(theta) * rho * R, P.y() + 0.72 * std::sin(theta) * rho * R};
}

void fillTidePool(NatureScene &s) {
  s.background = DuskBackground{{}, colorFromHex(u"202426"), colorFromHex(u"121517")};
  s.drawStill = [](ui::GraphicsContext &g, const NatureFrame &f) {
    const QPointF P = poolCentre(f.size);
    const double R = poolRadius(f.size);
    ui::Path pool;
    for (int k = 0; k <= 44; ++k) {
      const double a = 2 * std::numbers::pi * k / 44;
      // Whole multiples of the angle bring the wobble back to its start after a full turn, so the
      // outline closes without a jump. The factor stays between 0.88 and 1.12.
      const double r = 1 + 0.07 * std::sin(3 * a + 1.1) + 0.05 * std::sin(5 * a + 0.3);
      const QPointF p(P.x() + std::cos(a) * r * R, P.y() + std::sin(a) * r * 0.78 * R);
      if (k == 0) pool.move(p);
      else pool.addLine(p);
    }
    pool.closeSubpath();
    g.fill(pool, ui::ShapeStyle::radial(ui::Gradient{colorFromHex(u"17393E"), colorFromHex(u"0C2226")}, P, 10, R));
    g.stroke(pool, colorFromHex(u"3E5450").opacity(0.8), 1.4);
  };
  s.draw = [](ui::GraphicsContext &g, const NatureFrame &f) {
    for (const DuskHabit &h : f.habits) {
      const int i = duskIndexOf(f.habits, h);
      const QPointF A = anemoneCentre(h.id, i, f.count(), f.size);
      const double O = f.level(h, kAnemoneOpen);
      const double L0 = 7 + 17 * O;
      // Each arm on its own, so where they cross near the body they deepen.
      for (int j = 0; j < 14; ++j) {
        const double phi = 2 * std::numbers::pi * j / 14 + i;
        const double sigma = 0.28 * O * std::sin(0.7 * j + 1.5 * f.t + 2 * i);
        // There are 14 arms and ids are spaced 20 apart, so no two habits share a hash key for an
        // arm's length.
        const double l = L0 * (0.8 + 0.3 * duskHash(double(j + 20 * h.id), 4.2));
        const QPointF T(A.x() + std::cos(phi + sigma) * l, A.y() + 0.85 * std::sin(phi + sigma) * l);
        ui::Path arm;
        arm.move(A);
        // The control point ignores the sway, so an arm bends towards its moving tip instead of
        // turning stiffly about the body.
        arm.addQuadCurve(T, {A.x() + 0.5 * std::cos(phi) * l, A.y() + 0.45 * std::sin(phi) * l});
        g.stroke(arm, h.tint.opacity(0.3 + 0.55 * O), roundStroke(2));
        g.fill(ui::Path::ellipse({T.x() - 1.6, T.y() - 1.6, 3.2, 3.2}), h.tint.opacity(0.45 + 0.5 * O));
      }
      const double e = 7 - 2 * O;
      g.fill(ui::Path::ellipse({A.x() - e, A.y() - 0.8 * e, 2 * e, 1.6 * e}), h.tint.opacity(0.5 + 0.3 * O));
    }
  };
  s.target = [](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    // Half of 56 just covers the longest open arm: 24 × 1.1 = 26.4, plus 1.6 for the dot at its
    // tip.
    return target(h, {56, 56}, ui::Circle(), anemoneCentre(h.id, duskIndexOf(f.habits, h), f.count(), f.size),
                  std::move(toggle));
  };
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    const QPointF A = anemoneCentre(h.id, duskIndexOf(f.habits, h), f.count(), f.size);
    return caption(h, {A.x(), A.y() + 34}, 8);
  };
}

}  // namespace vantry::dusk
