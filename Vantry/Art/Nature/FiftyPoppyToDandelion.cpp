// The fifty's poppy pod, crown, silver star and dandelion.
#include "FiftyDraw.h"
#include "FiftyDrawKit.h"

namespace vantry::FiftyDraw {
using namespace fifty;

void poppyPod(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double r = 0.56 * s.R;
  g.fill(circle(s.c, r), PaperPalette::paleParchment().opacity(0.5));
  g.stroke(circle(s.c, r), ink(0.35), 1.3);
  for (const RingItem &item : items) {
    const double theta = s.theta(item.index);
    const double f = item.fraction;
    // Even at zero a stub of 0.35 of the pod's radius remains, and the clamp ends the spoke at
    // 0.94 of it, inside the rim, when the fraction exceeds one. A fraction of 0.5 reaches 0.645.
    const double reach = (art::clamp01(f) * 0.59 + 0.35) * r;
    g.stroke(line(polarPoint(s.c, 0.1 * r, theta), polarPoint(s.c, reach, theta)), f > 0.02 ? tint(item, 0.5 * f + 0.4) : ink(0.2),
             roundStroke(1.1 * f + 1));
    // i stays below the 9 by which the hash key steps from one id to the next, so two habits with
    // different ids don't share a key: id 2 gives 18 to 23, id 3 starts at 27.
    for (int i = 0; i < 6; ++i) {
      const std::optional<double> w = partShare(6 * f, i, 0.02);
      if (!w) continue;
      // The scatter belongs to the habit's id, not its place.
      const double k = 127.1 * double(9 * item.habit.id + i);
      // The spread scales with the gap between spokes, so it narrows as habits are added. Angle
      // and distance add different constants to k, so the two are drawn from different inputs.
      const double angle = theta + (art::hash(k + 8197.71) - 0.5) * (kTau / s.n) * 0.6;
      const double distance = (art::hash(k + 8696.43) * 0.55 + 0.28) * r;
      g.fill(circle(polarPoint(s.c, distance, angle), 1.4), tint(item, 0.7 * *w));
    }
  }
  g.fill(circle(s.c, 3), ink(0.5));
}

void crown(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double R = s.R;
  const ui::Path trunk = paperWobblePath(s.c, 0.11 * R, 0.11 * R, 41, 0.08);
  g.fill(trunk, PaperPalette::barkBrown().opacity(0.55));
  g.stroke(trunk, ink(0.4), 1);
  constexpr double leafAt[4] = {0.45, 0.62, 0.78, 0.95};
  for (const RingItem &item : items) {
    const double f = item.fraction;
    // The sway is multiplied by the fraction, so an empty habit's branch stands still, and the
    // index shifts the phase so neighbours don't move in step.
    const double a = s.theta(item.index) + 0.02 * f * std::sin(1.5 * item.index + 0.45 * t);
    const double bend = (art::hash(127.1 * double(item.habit.id) + 9195.15) - 0.5) * 0.3;
    ui::Path branch;
    branch.move(polarPoint(s.c, 0.13 * R, a));
    // addQuadCurve takes the end point first and the control point second. The two curves join at
    // 0.55 R, and the bend changes sign beyond the join, which gives the branch its S shape.
    branch.addQuadCurve(polarPoint(s.c, 0.55 * R, a + 0.4 * bend), polarPoint(s.c, 0.32 * R, a + bend));
    branch.addQuadCurve(polarPoint(s.c, R, a - 0.3 * bend), polarPoint(s.c, 0.78 * R, a - 0.6 * bend));
    g.stroke(branch, PaperPalette::barkBrown().opacity(0.35 * f + 0.3), roundStroke(1.8));
    for (int k = 0; k < 4; ++k) {
      const std::optional<double> w = partShare(4 * f, k, 0.05);
      if (!w) continue;
      const QPointF base = polarPoint(s.c, leafAt[k] * R, a - 0.3 * bend);
      const double direction = k % 2 == 0 ? a + 0.55 : a - 0.55;
      const double length = 0.17 * R * *w;
      const ui::Path shape = leaf(base, direction, length, 0.3);
      g.fill(shape, tint(item, 0.6 * *w));
      g.stroke(shape, tint(item, 0.75), 1);
      g.stroke(line(base, polarPoint(base, 0.8 * length, direction)), PaperPalette::paperLight().opacity(0.4 * *w), 0.7);
    }
  }
}

void silverStar(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double arm = 1.05 * s.R;
  for (const RingItem &item : items) {
    const double theta = s.theta(item.index);
    const double f = item.fraction;
    const ui::Path spine = line(s.c, polarPoint(s.c, arm, theta));
    g.stroke(spine, ink(0.28 * f + 0.16), 0.7 * f + 0.9);
    if (f > 0.02) g.stroke(spine, tint(item, 0.3 * f), 2.2);
    for (int k = 0; k < 9; ++k) {
      const double p = 0.18 + 0.09 * k;
      // The amount falls with the distance p, so barbs appear from the centre outwards: at a
      // fraction of 0.5 the innermost gets 0.738 and the outermost 0.09. An empty result skips the
      // barb.
      const std::optional<double> b = partShare(1.8 * f - 0.9 * p, 0, 0.03);
      if (!b) continue;
      const QPointF q = polarPoint(s.c, arm * p, theta);
      const double length = std::sin(kPi * p) * 0.14 * arm * *b;
      for (const double turn : {-0.95, 0.95}) {
        const ui::Path barb = line(q, polarPoint(q, length, theta + turn));
        g.stroke(barb, ink(0.24 * *b), 0.8);
        g.stroke(barb, tint(item, 0.28 * *b), 0.8);
      }
    }
    if (f < 0.98) continue;
    const QPointF tip = polarPoint(s.c, arm + 5, theta);
    for (const double turn : {0.0, kPi / 2})
      g.stroke(line(polarPoint(tip, 3.5, theta + turn), polarPoint(tip, 3.5, theta + turn + kPi)), tint(item, 0.8), 0.9);
  }
}

void dandelion(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  g.fill(circle(s.c, 10), PaperPalette::barkBrown().opacity(0.5));
  const double sector = kTau / s.n;
  for (const RingItem &item : items) {
    const double start = double(item.index) / s.n * kTau;
    const double sway = 0.015 * std::sin(item.index + 0.4 * t);
    const double f = item.fraction;
    for (int l = 0; l < 9; ++l) {
      const double k = 127.1 * double(13 * item.habit.id + l);
      // Each of the nine stalks takes the middle of its ninth of the sector, so before the jitter
      // the spacing runs on evenly into the next habit: with four habits the stalks stand 10
      // degrees apart, the first at 5.
      const double phi = start + (l + 0.5) / 9 * sector + sway + (art::hash(k + 14868.09) - 0.5) * sector * 0.06;
      const double full = (art::hash(k + 15304.47) * 0.1 + 0.9) * s.R;
      // The clamp keeps the tip within full; an empty habit still shows 0.28 of it, and a fraction
      // of 0.5 gives 0.64.
      const QPointF tip = polarPoint(s.c, 0.28 * full + 0.72 * full * art::clamp01(f), phi);
      g.stroke(line(polarPoint(s.c, 12, phi), tip), ink(0.16 * f + 0.12), 0.7);
      // The pappus's five rays share their tip: one small path.
      ui::Path pappus;
      for (int i = -2; i <= 2; ++i) {
        pappus.move(tip);
        pappus.addLine(polarPoint(tip, 7 * f + 4, phi + 0.26 * i));
      }
      g.stroke(pappus, tint(item, 0.4 * f + 0.15), 0.7);
    }
  }
}

}  // namespace vantry::FiftyDraw
