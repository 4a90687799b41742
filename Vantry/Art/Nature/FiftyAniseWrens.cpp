// The fifty's star anise and wrens.
#include "FiftyDraw.h"
#include "FiftyDrawKit.h"

#include "Art/SceneKit/BloomPetal.h"

namespace vantry::FiftyDraw {
using namespace fifty;

// Draws one figure per ring item, star anise pods or wrens, placed at the anchor SceneFrame gives
// for the item's index. Most lengths are multiples of the sector size b, so figures shrink as the
// ring fills up. The item's fraction drives the look, from a plain outline to the finished state,
// and t adds a small sway or flutter. Nothing is remembered between calls.
void starAnise(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    const double f = item.fraction;
    // Every pod points to 3 o'clock, swaying a little.
    const double direction = 0.15 * std::sin(item.index + 0.5 * t) - kPi / 2 + kPi;
    const ui::Path pod = leaf({p.x(), p.y() + 0.85 * b}, direction, 1.7 * b, 0.16 + 0.16 * f);
    if (f > 0.02) {
      g.fill(pod, tint(item, 0.55 * f));
      g.stroke(pod, tint(item, 0.85), 1.1);
    } else {
      g.stroke(pod, ink(0.26), 1.1);
    }
    if (f < 0.5) continue;
    // The seed appears at fraction 0.5 with q = 0.4 rather than fading in from nothing, reaches
    // 0.8 at 0.6 and is full from 0.65.
    const double q = std::min((f - 0.5) * 4 + 0.4, 1.0);
    const QPointF seed(p.x(), p.y() + 0.05 * b);
    g.fill(circle(seed, 4), PaperPalette::gold().opacity(0.9 * q));
    g.fill(ui::Path::ellipse({seed.x() - 1.4, seed.y() - 1.8, 2.4, 2.4}), PaperPalette::paperLight().opacity(0.8 * q));
  }
}

void wrens(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  const double flutter = 0.05 * std::sin(4 * t);  // all wrens in step
  // The wing's root lies at the origin, so the rotation below pivots there; one shape serves all
  // the wrens.
  const ui::Path wing = BloomPetalShape(0.85).path({-0.26 * b, -0.72 * b, 0.52 * b, 0.72 * b});
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    const double f = item.fraction;
    g.stroke(line({p.x() - 0.9 * b, p.y() + 0.62 * b}, {p.x() + 0.9 * b, p.y() + 0.62 * b}),
             PaperPalette::barkBrown().opacity(0.5), 1.2);
    const ui::Path body = ui::Path::ellipse({p.x() - 0.55 * b, p.y() - 0.3 * b, 1.1 * b, 0.9 * b});
    g.fill(body, tint(item, 0.2 + 0.45 * f));
    g.stroke(body, f > 0.01 ? tint(item, 0.9) : ink(0.3), 1.1);
    g.stroke(line({p.x() - 0.55 * b + 2, p.y() + 0.1 * b}, {p.x() - 1.05 * b, p.y() - 0.35 * b}), ink(0.45), 1.6);
    {
      // The wing is moved and turned on a copy, because the head and beak drawn after it through g
      // use page coordinates.
      ui::GraphicsContext w = g;
      w.translateBy(p.x() + 0.1 * b, p.y() + 0.1 * b);
      // The angle goes from 2.6 to 1.0 as the fraction rises, and the flutter is scaled by it too,
      // so a wren at 0 holds still.
      w.rotate(ui::Angle::ofRadians(2.6 - 1.6 * f + flutter * f));
      w.fill(wing, tint(item, 0.35 + 0.45 * f));
      w.stroke(wing, tint(item, 0.7), 0.8);
    }
    const QPointF head(p.x() + 0.43 * b, p.y() - 0.2 * b);
    g.fill(circle(head, 0.26 * b), tint(item, 0.3 + 0.45 * f));
    g.fill(ui::Path::ellipse({head.x() + 1, head.y() - 3, 2.6, 2.6}), ink(0.8));
    // The threshold is a little under 1, so a fraction that stops just short still lifts the beak
    // and draws the two notes.
    const bool singing = f >= 0.98;
    g.stroke(line({head.x() + 0.22 * b, head.y()}, {head.x() + 0.44 * b, head.y() - (singing ? 3 : 0)}),
             PaperPalette::gold().opacity(0.9), 1.6);
    if (!singing) continue;
    for (const double step : {1.0, 2.0}) {
      ui::Path note;
      note.addArc({head.x() + 0.5 * b + 6 * step, head.y() - 0.3 * b - 4 * step}, 3, ui::Angle::degrees(180),
                  ui::Angle::degrees(320), false);
      g.stroke(note, ink(0.4), 0.9);
    }
  }
}

}  // namespace vantry::FiftyDraw
