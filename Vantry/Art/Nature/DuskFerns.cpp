// Fiddleheads: fronds curled in a spiral when undone, unrolled with leaflets when done.
#include "Art/Nature/DuskSceneKit.h"

#include <cmath>
#include <numbers>

namespace vantry::dusk {

namespace {
// Passed to f.level by both the drawing and the tap target, so the two read the same level for a
// habit.
constexpr double kFrondUnroll = 2.4;

// Centre of the habit's column plus a shift of up to 8 points either way for a hash in 0...1. With
// W 400 and count 4, index 1 centres on 150. The drawing and the caption both use it, so the name
// stays under its frond.
double fernBaseX(int index, int count, double W) {
  return (duskHash(index, 4.4) - 0.5) * 16 + (index + 0.5) * W / std::max(count, 1);
}
}  // namespace

// Walks up from the base in n equal steps, turning a little at each one. The result holds n + 1
// points and starts with the base, so it is not empty even when segments is 0 or less.
std::vector<QPointF> frondPoints(qint64 id, int index, int count, QSizeF size, double t, double unroll, int segments) {
  const int n = std::max(segments, 0);
  const double W = size.width(), H = size.height();
  const double L = n > 0 ? H * (duskHash(id, 9.9) * 0.14 + 0.34) / n : 0;
  const double lean = (duskHash(id, 5.1) - 0.5) * 0.22;
  const double sigma = lean < 0 ? -1 : 1;
  double theta = 0.02 * std::sin(index + 0.6 * t) + lean;
  // The two bends trade places: at unroll 0 curl is 0.62 and drift 0, at unroll 1 curl is 0 and
  // drift 0.012.
  const double curl = 0.62 * (1 - unroll), drift = 0.012 * unroll;
  std::vector<QPointF> pts{{fernBaseX(index, count, W), H - 28}};
  for (int k = 0; k < n; ++k) {
    const double u = double(k) / n;
    // The turn adds up in theta, and its curl part starts past u = 0.22, so the foot stays nearly
    // straight while the tip winds ever tighter into a spiral. Drift follows the lean's own side
    // through sigma.
    theta += u * drift * sigma + std::max(0.0, u - 0.22) * curl;
    pts.push_back(pts.back() + L * QPointF(std::sin(theta), -std::cos(theta)));
  }
  return pts;
}

// Picks the points that carry a leaflet pair. Stopping below segments - 2 keeps P[j + 1] in range
// for the caller, and 17 is the smallest count that yields one.
std::vector<int> frondLeafletSegments(double unroll, int segments) {
  std::vector<int> out;
  if (segments < 17) return out;
  for (int j = 14; j < segments - 2; j += 3) {
    // Leaflets open from the foot upward: with 56 segments, j = 14 passes at an unroll of about
    // 0.12 and j = 53 at about 0.40. The drawing repeats this formula for their size, so change
    // both together.
    const double K = 1.7 * unroll - 0.7 * double(j) / segments;
    if (K > 0.02) out.push_back(j);
  }
  return out;
}

void fillFerns(NatureScene &s, int segments) {
  s.background = DuskBackground{{}, colorFromHex(u"1B231A"), colorFromHex(u"0F150E")};
  s.draw = [segments](ui::GraphicsContext &g, const NatureFrame &f) {
    const double H = f.size.height();
    for (const DuskHabit &h : f.habits) {
      const double U = f.level(h, kFrondUnroll);
      const std::vector<QPointF> P = frondPoints(h.id, duskIndexOf(f.habits, h), f.count(), f.size, f.t, U, segments);
      ui::Path stem;
      stem.move(P.front());
      for (std::size_t k = 1; k < P.size(); ++k) stem.addLine(P[k]);
      g.stroke(stem, h.tint.opacity(0.55 * U + 0.4), roundStroke(2));
      for (int j : frondLeafletSegments(U, segments)) {
        const double J = double(j) / segments;
        const double K = std::min(1.7 * U - 0.7 * J, 1.0);
        const double a = std::atan2(P[j + 1].y() - P[j].y(), P[j + 1].x() - P[j].x());
        // The sine makes leaflets longest halfway up, 0.055 of the height, and short near both
        // ends.
        const double l = std::sin(std::numbers::pi * J) * 0.055 * H * K;
        ui::Path leaves;
        for (double side : {-1.0, 1.0}) {
          leaves.move(P[j]);
          leaves.addQuadCurve(P[j] + l * QPointF(std::cos(a + side * 1.25), std::sin(a + side * 1.25)),
                              P[j] + 0.6 * l * QPointF(std::cos(a + side * 0.9), std::sin(a + side * 0.9)));
        }
        g.stroke(leaves, h.tint.opacity(0.5 * K + 0.3), roundStroke(1.2));
      }
    }
  };
  s.target = [segments](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    const std::vector<QPointF> P =
        frondPoints(h.id, duskIndexOf(f.habits, h), f.count(), f.size, f.t, f.level(h, kFrondUnroll), segments);
    // Aims about 70% along the frond, point 39 of 56, so the tap area moves with it as it unrolls.
    // The min falls back to the base when that is the sole point.
    const std::size_t k = std::size_t(0.7 * std::max(segments, 0));
    return target(h, {64, 120}, ui::Rectangle(), P[std::min(k, P.size() - 1)], std::move(toggle));
  };
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    return caption(h, {fernBaseX(duskIndexOf(f.habits, h), f.count(), f.size.width()), f.size.height() - 14});
  };
}

}  // namespace vantry::dusk
