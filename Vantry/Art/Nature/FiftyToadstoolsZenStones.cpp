// The fifty's toadstools and zen stones.
#include "FiftyDraw.h"
#include "FiftyDrawKit.h"

namespace vantry::FiftyDraw {
using namespace fifty;

void toadstools(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    const double f = item.fraction;
    const QPointF ground(p.x(), p.y() + 0.85 * b);
    for (int j = -1; j <= 1; ++j) {
      const double x = p.x() + 0.5 * b * j;
      ui::Path blade;
      blade.move({x, ground.y() + 2});
      blade.addQuadCurve({x + 3, ground.y() - 0.3 * b}, {x, ground.y() - 0.15 * b});
      g.stroke(blade, PaperPalette::leafGreen().opacity(0.4), 0.8);
    }
    // The stem's height and the cap share this factor, so they keep their proportions while
    // growing from 0.45 of full size; a fraction of 0.5 gives 0.725.
    const double growth = 0.45 + 0.55 * f;
    const double stemHeight = 0.85 * b * growth;
    // The box starts stemHeight above the ground, so the foot stays put and growth goes upwards.
    const ui::Path stem = ui::Path::roundedRect({p.x() - 0.13 * b, ground.y() - stemHeight, 0.26 * b, stemHeight}, 0.13 * b);
    g.fill(stem, PaperPalette::paperLight().opacity(0.4 + 0.4 * f));
    g.stroke(stem, ink(0.24), 0.8);
    const double cw = 1.35 * b * growth, ch = 0.62 * b * growth;
    // The cap's lower edge sits 2 below the stem's top, and the cap is drawn later, so no gap
    // shows between them.
    const double yb = ground.y() - stemHeight + 2;
    ui::Path cap;
    cap.move({p.x() - cw / 2, yb});
    cap.addQuadCurve({p.x(), yb - ch}, {p.x() - cw / 2, yb - ch});
    cap.addQuadCurve({p.x() + cw / 2, yb}, {p.x() + cw / 2, yb - ch});
    cap.closeSubpath();
    if (f > 0.02) {
      g.fill(cap, tint(item, 0.7 * f));
      g.stroke(cap, tint(item, 0.9), 1);
    } else {
      g.stroke(cap, ink(0.28), 1);
    }
    // The spots need 0.98 rather than exactly 1, so a fraction still a hair short counts as done.
    if (f >= 0.98)
      for (int d = -1; d <= 1; ++d)
        g.fill(ui::Path::ellipse({p.x() + d * 0.24 * cw - 1.6, yb - 0.55 * ch, 3.2, 2.6}),
               PaperPalette::paperLight().opacity(0.75));
  }
}

void zenStones(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  for (const double r : {0.6, 1.4}) g.stroke(circle(s.c, r * s.R), ink(0.08), 0.7);
  const double b = 0.9 * s.sector();
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    // The shape follows the habit, not its place in the list.
    const ui::Path stone = paperWobblePath(p, b, 0.76 * b, 3.0 * double(item.habit.id), 0.1);
    if (item.fraction > 0.01) {
      // The level box is the oval's box without the wobble, 2 b by 1.52 b around p, so it is the
      // same for each stone whatever its outline.
      fillToLevel(g, stone, {p.x() - b, p.y() - 0.76 * b, 2 * b, 1.52 * b}, item.fraction, tint(item, 0.6));
      g.stroke(stone, tint(item, 0.85), 1);
    } else {
      g.stroke(stone, ink(0.28), 1);
    }
    if (item.fraction >= 0.98) {
      ui::Path shine;
      // The arc's centre is 0.1 b above the stone's and its radius 0.55 b, so it rises no higher
      // than 0.65 b, below the stone's upper edge at about 0.76 b.
      shine.addArc({p.x(), p.y() - 0.1 * b}, 0.55 * b, ui::Angle::degrees(-150), ui::Angle::degrees(-40), false);
      g.stroke(shine, PaperPalette::paperLight().opacity(0.55), roundStroke(1.2));
    }
  }
}

}  // namespace vantry::FiftyDraw
