// The fifty's samaras, starfish, streams and cocoons.
#include "FiftyDraw.h"
#include "FiftyDrawKit.h"

#include "Art/SceneKit/BloomPetal.h"

namespace vantry::FiftyDraw {
using namespace fifty;

void samaras(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  // The box lies above the origin, its lower edge at -0.2 b, so the rotation below swings the wing
  // about the seed drawn at the origin. It depends only on b, so one path serves each item.
  const QRectF box(-0.34 * b, -1.7 * b, 0.68 * b, 1.5 * b);
  const ui::Path wing = BloomPetalShape(0.7).path(box);
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    const double f = item.fraction;
    // The move and the turn go on this item's own copy, so they don't add up from one item to the
    // next.
    ui::GraphicsContext k = g;
    k.translateBy(p.x(), p.y() + 0.3 * b);
    // A fraction from 0 to 1 adds 2.4 pi, or 1.2 turns, to the resting tilt of 0.6 radians; time
    // adds a tremble of at most 0.03.
    k.rotate(ui::Angle::ofRadians(2.4 * kPi * f + 0.6 + 0.03 * std::sin(item.index + 0.6 * t)));
    if (f > 0.02) {
      k.fill(wing, tint(item, 0.45 * f));
      k.stroke(wing, tint(item, 0.85), 1);
    } else {
      k.stroke(wing, ink(0.26), 1);
    }
    for (int i = 1; i <= 3; ++i) {
      const double y = box.bottom() - i * 0.25 * box.height();
      ui::Path vein;
      vein.move({0, box.bottom()});
      vein.addQuadCurve({0.7 * box.left(), y}, {0.3 * box.left(), y + 8});
      k.stroke(vein, ink(0.12 * f + 0.12), 0.6);
    }
    k.fill(ui::Path::ellipse({-4, -5, 8, 10}), f > 0.02 ? tint(item, 0.7) : PaperPalette::barkBrown().opacity(0.45));
  }
}

void starfish(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    const double f = item.fraction;
    const double sway = 0.02 * std::sin(item.index + 0.4 * t);
    for (int k = 0; k < 5; ++k) {
      const double phi = k / 5.0 * kTau + sway;
      // Arms fill one after another: a fraction of 0.5 gives 2.5, so arms 0 and 1 are full, arm 2
      // is half filled and the last two show just a tick.
      const double w = art::clamp01(5 * f - k);
      if (w > 0.02) {
        // A new arm starts at 30 % of its length.
        const ui::Path arm = leaf(p, phi, (0.7 * w + 0.3) * 1.05 * b, 0.34);
        g.fill(arm, tint(item, 0.6 * w));
        g.stroke(arm, tint(item, 0.8), 1);
        // The spots use w without the 30 % start, so they move outwards from the centre as the arm
        // grows.
        for (const double at : {0.35, 0.7}) g.fill(circle(polarPoint(p, at * b * w, phi), 1), PaperPalette::paperLight().opacity(0.6 * w));
      } else {
        g.stroke(line(polarPoint(p, 0.2 * b, phi), polarPoint(p, 0.34 * b, phi)), ink(0.18), 1);
      }
    }
    const ui::Path disc = circle(p, 0.2 * b);
    g.fill(disc, tint(item, 0.5 * f + 0.25));
    g.stroke(disc, ink(0.3), 0.8);
  }
}

void streams(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  const double height = 1.9 * b;
  for (const RingItem &item : items) {
    const QPointF spring = s.anchor(item.index) + QPointF(0, 0.95 * b);
    std::vector<QPointF> meander;
    // The 25 points run from the spring upwards, and the index shifts the wave so neighbouring
    // streams don't bend alike. The dashed bed and the water share these points, which keeps the
    // water on its bed.
    for (int j = 0; j <= 24; ++j)
      meander.push_back({spring.x() + 0.42 * b * std::sin(3.4 * kPi * j / 24 + item.index), spring.y() - height * j / 24});
    g.stroke(polyline(meander), ink(0.12), dashed(0.8, 1, 4.5));
    g.fill(circle(meander.front(), 2.4), ink(0.4));
    const double f = item.fraction;
    if (f > 0.02) {
      // At least the first segment as soon as any water shows; never past the head.
      const int reach = std::clamp(int(std::floor(24 * f)), 1, 24);
      // The end iterator is exclusive, so reach segments need reach + 1 points: a fraction of 0.5
      // takes 12 segments through 13 points, and a reach of 24 stops exactly at end().
      g.stroke(polyline({meander.begin(), meander.begin() + reach + 1}), tint(item, 0.8), roundStroke(1.8));
    }
    if (f >= 0.98)
      g.fill(ui::Path::ellipse({meander.back().x() - 5, spring.y() - height - 4, 10, 7}), tint(item, 0.5));
  }
}

void cocoons(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    const double f = item.fraction;
    ui::Path twig;
    twig.move({p.x() - 0.8 * b, p.y() - 1.05 * b});
    twig.addQuadCurve({p.x() + 0.8 * b, p.y() - 0.95 * b}, {p.x(), p.y() - 1.2 * b});
    g.stroke(twig, PaperPalette::barkBrown().opacity(0.55), 1.2);
    g.stroke(line({p.x(), p.y() - 1.05 * b}, {p.x(), p.y() - 0.72 * b}), ink(0.3), 0.7);
    const QRectF e(p.x() - 0.44 * b, p.y() - 0.72 * b, 0.88 * b, 1.35 * b);
    const ui::Path cocoon = ui::Path::ellipse(e);
    g.fill(cocoon, PaperPalette::paperLight().opacity(0.35));
    g.stroke(cocoon, f > 0.01 ? tint(item, 0.8) : ink(0.28), 1);
    {
      // The clip is set on a copy that ends with this block; the wings below are drawn on g and
      // may reach outside the cocoon.
      ui::GraphicsContext silk = g;
      silk.clip(cocoon);
      const double m = 6 * f;
      for (int i = 0; i < 6; ++i) {
        const std::optional<double> share = partShare(m, i, 0.02);
        if (!share) continue;
        const double w = *share;
        // Band 0 lies at 0.15 of the height and band 5 at 0.85, so their order runs from the top
        // down.
        const double y = e.top() + (0.14 * i + 0.15) * e.height();
        ui::Path band;
        band.move({e.left(), y + 3});
        band.addQuadCurve({e.right(), y + 3}, {e.center().x(), y - 4});
        silk.stroke(band, tint(item, 0.55 * w), 1.1);
      }
    }
    if (f < 0.98) continue;
    // Directions count clockwise from the top, so pi points down and the two wings spread 0.5
    // radians to either side of it.
    for (const double direction : {kPi - 0.5, kPi + 0.5}) {
      const ui::Path wing = leaf({p.x(), e.bottom() - 2}, direction, 0.35 * b, 0.3);
      g.fill(wing, PaperPalette::gold().opacity(0.7));
      g.stroke(wing, tint(item, 0.8), 1);
    }
  }
}

}  // namespace vantry::FiftyDraw
