// The fifty's clover, wheat ears and blossoms.
#include "FiftyDraw.h"
#include "FiftyDrawKit.h"

namespace vantry::FiftyDraw {
using namespace fifty;

// Draws three plants whose parts fill with each item's fraction. In clover the items are leaflets
// turned about one shared centre, while wheatEars and blossoms give each item its own plant at its
// ring anchor. The fraction is spent differently: as a level within one leaflet, over six rows of
// kernels, or over five petals in turn. Parts not yet reached are drawn as faint ink marks, so the
// whole figure can be read from the start.
void clover(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double R = s.R;
  ui::Path stem;
  stem.move(s.c);
  stem.addQuadCurve({s.c.x() + 0.5 * R, s.c.y() + 1.45 * R}, {s.c.x() - 0.2 * R, s.c.y() + 0.8 * R});
  g.stroke(stem, PaperPalette::leafGreen().opacity(0.5), 1.3);
  // The stem is already drawn by now, so an empty list still shows it, without leaflets.
  if (items.empty()) return;
  // One heart-shaped leaflet pointing up from the centre; the loop at its
  // notch adds no area but shows as a short spike in the outline.
  const double m = 0.74 * R;
  // The leaflet is built once around the origin with y growing downwards, hence the negative
  // heights. With R = 100, m is 74, so it spans from -84 to -10 and leaves a gap of 10 to the
  // centre.
  const double left = -0.36 * m, right = 0.36 * m, top = -(0.1 * R + m), bottom = -0.1 * R;
  ui::Path leaflet;
  leaflet.move({0, bottom});
  leaflet.addQuadCurve({0, top + 0.14 * m}, {left, top + 0.25 * m});
  leaflet.addQuadCurve({0, top + 0.14 * m}, {0, top - 0.06 * m});
  leaflet.addQuadCurve({0, bottom}, {right, top + 0.25 * m});
  leaflet.closeSubpath();
  // The 0.72 is the distance from left to right, so it must change along with them.
  const QRectF box(left, top, 0.72 * m, m);
  for (const RingItem &item : items) {
    // A fresh copy for each item keeps the turns from adding up.
    ui::GraphicsContext p = g;
    p.translateBy(s.c.x(), s.c.y());
    p.rotate(ui::Angle::ofRadians(s.theta(item.index) + 0.012 * std::sin(item.index + 0.5 * t)));
    if (item.fraction > 0.01) {
      fillToLevel(p, leaflet, box, item.fraction, tint(item, 0.6));
      p.stroke(leaflet, tint(item, 0.85), 1);
    } else {
      p.stroke(leaflet, ink(0.22), 1);
    }
    if (item.fraction > 0.3) p.stroke(line({0, bottom}, {0, top + 0.3 * m}), PaperPalette::paperLight().opacity(0.5), 0.7);
  }
}

void wheatEars(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    const double sway = 0.02 * std::sin(1.4 * item.index + 0.5 * t);
    g.stroke(line({p.x(), p.y() + 0.95 * b}, {p.x(), p.y() - 0.1 * b}), ink(0.25), 1);
    const double e = 6 * item.fraction;
    for (int k = 0; k < 6; ++k) {
      const QPointF row(p.x(), p.y() - 0.1 * b - 0.28 * b * k);
      // Rows fill one after another from the bottom: fraction 0.4 gives e = 2.4, so rows 0 and 1
      // are full, row 2 is at 0.4 and the rest are empty.
      const double share = art::clamp01(e - k);
      for (const double side : {-1.0, 1.0}) {
        const double phi = 0.46 * side + sway;
        const QPointF tip = polarPoint(row, 0.42 * b, phi), mid = polarPoint(row, 0.22 * b, phi);
        ui::Path kernel;
        kernel.move(row);
        // The two curves bulge to opposite sides of the kernel's axis; with the same sign in both,
        // they would enclose no area.
        kernel.addQuadCurve(tip, polarPoint(mid, 0.14 * b, phi - side * kPi / 2));
        kernel.addQuadCurve(row, polarPoint(mid, 0.14 * b, phi + side * kPi / 2));
        kernel.closeSubpath();
        if (share > 0.05) {
          g.fill(kernel, tint(item, 0.7 * share));
          g.stroke(kernel, tint(item, 0.85), 0.8);
        } else {
          g.stroke(kernel, ink(0.2), 0.8);
        }
        // The bristle is drawn for empty kernels too, at 0.16 opacity, rising to 0.48 when full.
        g.stroke(line(tip, polarPoint(tip, 0.7 * b, 0.1 * side + sway)), PaperPalette::gold().opacity(0.16 + 0.32 * share), 0.6);
      }
    }
  }
}

void blossoms(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    const double f = item.fraction;
    ui::Path twig;
    twig.move({p.x() - 0.2 * b, p.y() + 1.05 * b});
    twig.addQuadCurve(p, {p.x() - 0.35 * b, p.y() + 0.4 * b});
    g.stroke(twig, PaperPalette::barkBrown().opacity(0.55), 1.2);
    for (const double phi : {-0.55, 0.55})
      g.stroke(line(p, polarPoint(p, 0.32 * b, phi + kPi)), PaperPalette::leafGreen().opacity(0.55), 0.9);
    for (int i = 0; i < 5; ++i) {
      const double psi = i / 5.0 * kTau + 0.3;
      // Petals open in turn: at fraction 0.5, the first two are full, the third is at half length
      // and the last two are still short ticks.
      const double share = art::clamp01(5 * f - i);
      if (share > 0.02) {
        const ui::Path petal = leaf(p, psi, 0.62 * b * share, 0.34);
        g.fill(petal, tint(item, 0.55));
        g.stroke(petal, tint(item, 0.8), 1);
      } else {
        g.stroke(line(polarPoint(p, 0.14 * b, psi), polarPoint(p, 0.26 * b, psi)), ink(0.16), 0.8);
      }
    }
    g.fill(circle(p, 2.6), PaperPalette::gold().opacity(f >= 0.98 ? 0.95 : 0.3));
  }
}

}  // namespace vantry::FiftyDraw
