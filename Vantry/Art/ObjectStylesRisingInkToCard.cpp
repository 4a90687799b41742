// Styles 1 to 10 of "The set, twenty ways". Most switch to a finished look at 0.98.
#include "Art/ObjectStyles.h"
#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Art/StylePalette.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Hashable.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>
#include <unordered_map>

namespace vantry::object_styles {

using namespace object_style_steps;

// Layers a faint outline, the risen ink and a light waterline. The outline goes first so the ink
// covers it as it climbs.
void risingInkStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  outline(g, art, StylePalette::ink16(), 0.9);
  if (f > 0.01) {
    risingSolid(g, art, f);
    // The waterline uses the same level formula as risingSolid(), so it sits exactly on the ink's
    // upper edge. Clipping to the silhouette stops it from crossing the empty parts of the box.
    // Near 1 it would lie along the top of the box, so it is dropped.
    if (f < 0.99) {
      const double y = b.bottom() - std::min(f, 1.0) * b.height();
      ui::GraphicsContext c = g;
      c.clip(silhouette(art));
      c.stroke(line({b.left(), y}, {b.right(), y}), PaperPalette::paperLight().opacity(0.8), 1.2);
    }
  }
  if (f >= 0.98) outline(g, art, StylePalette::ink88(), 1.2);
}

// The dotted ghost disappears at 0.98, but the ink is still clipped at f until f reaches 1. The
// gold dot sits outside the box, up and to the right.
void stampStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  if (f < 0.98) outline(g, art, inkAtOpacity(0.28), 0.9, {1.5, 3.5});
  if (f > 0.01) risingSolid(g, art, f);
  if (f >= 0.98) goldDot(g, b.right() + 6, b.top() - 2, 5.2);
}

void coinStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  // The radius follows the longer side. A box of 80 by 60 gives 54.4, and its corners lie 50 from
  // the centre, so the coin encloses it.
  const double radius = 0.68 * std::max(b.width(), b.height());
  const ui::Path coin = circle({0, 0}, radius);
  if (f >= 0.98) {
    g.fill(coin, StylePalette::ink88());
    paint(g, art, PaperPalette::backdrop(), inkAtOpacity(0.5));
    return;
  }
  g.stroke(coin, inkAtOpacity(0.22), 1);
  // Each wedge stands for a quarter of the progress. At f = 0.6, m is 2.4: wedges 0 and 1 are
  // full, wedge 2 has p = 0.4 and wedge 3 is negative and skipped.
  const double m = 4 * f;
  for (int i = 0; i < 4; ++i) {
    double p = m - i;
    if (p < 0) continue;
    p = std::min(p, 1.0);
    if (p <= 0.02) continue;
    ui::Path wedge;
    wedge.move({0, 0});
    // Wedge 0 starts at -90 degrees, the top, and the angle grows toward the right. With p = 0.4,
    // wedge 2 runs from 90 to 126 degrees. The move to the centre beforehand is what makes this a
    // slice and not a segment.
    wedge.addArc({0, 0}, radius, ui::Angle::degrees(90.0 * i - 90), ui::Angle::degrees(90.0 * i - 90 + 90 * p), false);
    wedge.closeSubpath();
    g.fill(wedge, StylePalette::sage45());
  }
  outline(g, art, StylePalette::ink45(), 1.1);
}

void frameStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF frame = art.bounds.adjusted(-10, -10, 10, 10);
  // The sides run up the left, along the top, down the right and back along the bottom. Each
  // starts where the one before it ends, so the frame grows as one continuous line.
  const QPointF sides[4][2] = {{frame.bottomLeft(), frame.topLeft()},
                               {frame.topLeft(), frame.topRight()},
                               {frame.topRight(), frame.bottomRight()},
                               {frame.bottomRight(), frame.bottomLeft()}};
  for (int i = 0; i < 4; ++i) {
    const double p = 4 * f - i;
    // At f = 0.55 the values of p are 2.2, 1.2, 0.2 and -0.8: two whole sides, a fifth of the
    // right one, and no bottom. The 0.02 threshold avoids a lone round cap showing as a dot.
    if (p < 0 || (p < 1 && p <= 0.02)) continue;
    const QPointF start = sides[i][0], end = sides[i][1];
    g.stroke(line(start, start + (end - start) * std::min(p, 1.0)), StylePalette::deepSage(), roundCapMitred(2));
  }
  if (f >= 0.98)
    solid(g, art);
  else
    outline(g, art, inkAtOpacity(0.22 + 0.2 * f), 1);
}

void washStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  if (f > 0.02) {
    const double radius = (0.42 * f + 0.32) * std::max(b.width(), b.height());
    // The width sets the phase of the waves, so objects of different widths get different blots.
    // It does not depend on f, so the blot keeps its shape while it grows.
    const double k = std::trunc(b.width());
    ui::Path blot;
    // The loop includes 48, which lands on the starting point again. The multiples 3 and 5 are
    // whole numbers, so the waves also return to their starting values and the outline closes
    // without a step.
    for (int i = 0; i <= 48; ++i) {
      const double a = 2 * std::numbers::pi * i / 48;
      const double r = 1 + 0.1 * std::sin(3 * a + 1.9 * k) + 0.06 * std::sin(5 * a + k);
      const QPointF point(r * radius * std::sin(a), b.center().y() - r * 0.85 * radius * std::cos(a));
      i == 0 ? blot.move(point) : blot.addLine(point);
    }
    blot.closeSubpath();
    g.fill(blot, PaperPalette::leafGreen().opacity(0.33 * f + 0.22));
  }
  if (f >= 0.98)
    solid(g, art);
  else
    outline(g, art, inkAtOpacity(0.2 * f + 0.35), 1.1);
}

void etchingStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  outline(g, art, inkAtOpacity(0.3), 1);
  if (f > 0.02) {
    const double level = std::min(f, 1.0) * b.height();
    ui::GraphicsContext c = g;
    c.clip(silhouette(art));
    // This second clip narrows the first, so hatching shows where the silhouette and the risen
    // strip overlap.
    c.clip(ui::Path(QRectF(b.left() - 6, b.bottom() - level, b.width() + 12, level + 2)));
    const double span = b.width() + b.height();
    const ui::Color hatch = inkAtOpacity(0.55), cross = inkAtOpacity(0.5);
    // Lines start 4.5 apart along the foot, from one span left of the box's edge to one span right
    // of it, so the slanted set covers the whole box. A box of 60 by 40 has a span of 100, and p
    // runs from -100 to 98 in 45 lines.
    for (int n = 0;; ++n) {
      const double p = -span + 4.5 * n;
      if (p > span) break;
      c.stroke(line({b.left() + p, b.bottom() + 6}, {b.left() + p + span, b.bottom() + 6 - span}), hatch, 0.8);
      // The crossing set mirrors the first from the right edge, using the same p, and so needs no
      // loop of its own.
      if (f >= 0.98)
        c.stroke(line({b.right() - p, b.bottom() + 6}, {b.right() - p - span, b.bottom() + 6 - span}), cross, 0.8);
    }
  }
  if (f >= 0.98) outline(g, art, StylePalette::ink88(), 1.2);
}

namespace stipple_detail {
struct Dot {
  int index;
  bool inside;  // wholly within the clip (its own fill rule), a point to spare: the clip leaves it whole
};

// The dots of the 130 that touch the object: the same for an object at a size
// whatever the fraction, while each test flattens the outline's curves.
const std::vector<Dot> &dotsTouching(const ui::Path &shape, const QRectF &b) {
  // Kept between calls without a lock, so two threads must not be in here at once. The returned
  // reference lasts until a later call clears the map; stippleStyle() finishes with it before it
  // can call again.
  static std::unordered_map<std::uint64_t, std::vector<Dot>> kept;
  const QPainterPath &outline = shape.qt();
  const std::uint64_t key = ui::mixHash(ui::display_detail::hashPath(outline), ui::display_detail::hashRect(b));
  if (const auto it = kept.find(key); it != kept.end()) return it->second;
  if (kept.size() > 256) kept.clear();
  // Dots wholly outside the object would be clipped away: skip them early
  // (the test is on flattened curves, hence the point to spare).
  QPainterPath area = outline;
  // Set on the copy alone. Under an odd-even rule an overlap of two shapes can count as outside,
  // and dots there would be dropped too soon. The contains() test below keeps the outline's own
  // rule.
  area.setFillRule(Qt::WindingFill);
  std::vector<Dot> touching;
  for (int i = 0; i < 130; ++i) {
    // stippleStyle() computes the position again from the stored index, so these constants must
    // match the ones there. Otherwise the inside flag would describe a dot at another place.
    const double h = art::hash(127.1 * i + 28458.21);
    const double x = b.left() + art::hash(127.1 * i + 29206.29) * b.width(), y = b.top() + h * b.height();
    const QRectF spare(x - 2.1, y - 2.1, 4.2, 4.2);
    if (area.intersects(spare)) touching.push_back({i, outline.contains(spare)});
  }
  return kept.emplace(key, std::move(touching)).first->second;
}
}  // namespace stipple_detail

void stippleStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  outline(g, art, inkAtOpacity(0.24), 0.9);
  if (f > 0.02) {
    const ui::Path shape = silhouette(art);
    ui::GraphicsContext c = g;
    c.clip(shape);
    // The dots within the object first, unclipped (a clip keeps the painter
    // from laying a dot down from its kept picture), then those on its edge.
    const std::vector<stipple_detail::Dot> &dots = stipple_detail::dotsTouching(shape, b);
    for (bool inside : {true, false}) {
      for (const stipple_detail::Dot &dot : dots) {
        const double h = art::hash(127.1 * dot.index + 28458.21);
        // h gives both the height and the moment of appearing, so lower dots come first. A dot
        // with h = 0.75 appears at f = 0.24 and one with h = 0 at 0.96, before the final outline.
        if (dot.inside != inside || f < (1 - h) * 0.96) continue;
        const double x = b.left() + art::hash(127.1 * dot.index + 29206.29) * b.width(), y = b.top() + h * b.height();
        (inside ? g : c).fill(circle({x, y}, 1.1), StylePalette::ink88());
      }
    }
  }
  if (f >= 0.98) outline(g, art, StylePalette::ink88(), 1.1);
}

namespace seal_detail {
// A slightly wavy circle of 48 straight segments.
ui::Path wavyCircle(double radius, double k3, double p3, double k5, double p5) {
  // The two waves change the radius by at most k3 + k5 of itself: 0.03 and 0.018 keep it within
  // 4.8 percent. Whole-number multiples of the angle make the end meet the start.
  ui::Path path;
  for (int i = 0; i <= 48; ++i) {
    const double a = 2 * std::numbers::pi * i / 48;
    const double r = 1 + k3 * std::sin(3 * a + p3) + k5 * std::sin(5 * a + p5);
    const QPointF point(r * radius * std::sin(a), -r * radius * std::cos(a));
    i == 0 ? path.move(point) : path.addLine(point);
  }
  path.closeSubpath();
  return path;
}
}  // namespace seal_detail

// Below 0.98 a gold arc sweeps around the outline. From there on the full seal replaces both, and
// the early return keeps the unfinished look from being drawn over it.
void sealStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  const double radius = 0.7 * std::max(b.width(), b.height());
  if (f >= 0.98) {
    g.fill(seal_detail::wavyCircle(radius, 0.03, 9.5, 0.018, 5), PaperPalette::gold().opacity(0.85));
    g.stroke(seal_detail::wavyCircle(radius + 3, 0.04, 17.099999999999998, 0.024, 9), PaperPalette::gold().opacity(0.5),
             1);
    paint(g, art, PaperPalette::paperLight().opacity(0.95), PaperPalette::gold().opacity(0.8));
    return;
  }
  outline(g, art, inkAtOpacity(0.25 * f + 0.2), 1);
  // f = 0.25 ends the arc at 0 degrees, the right side. Just below 0.98 it ends short of 263
  // degrees, so a small gap to 270 remains until the seal closes it.
  if (f > 0.02) g.stroke(arc(radius, -90, 360 * f - 90), PaperPalette::gold().opacity(0.75), roundCapMitred(2.6));
}

void gaugeStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  const double radius = 0.72 * std::max(b.width(), b.height());
  g.stroke(circle({0, 0}, radius), inkAtOpacity(0.13), 1);
  if (f > 0.02) g.stroke(arc(radius, -90, 360 * f - 90), StylePalette::deepSage(), roundCapMitred(2.4));
  if (f >= 0.98) {
    solid(g, art);
    // The dot marks the top of the dial, where the sweep starts and where it ends at f = 1. It is
    // drawn after the arc so that it covers the join.
    goldDot(g, 0, -radius, 5.2);
  } else {
    outline(g, art, inkAtOpacity(0.35 * f + 0.2), 0.5 * f + 0.9);
  }
}

void cardStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF card = art.bounds.adjusted(-12, -12, 12, 12);
  if (f > 0.02) {
    // The shadow moves away from the card as f grows, from about (2, 3) to (4, 7) at f = 1, which
    // makes the card seem to rise. It must be filled before the card, which covers most of it.
    const double lift = 4 * f;
    g.fill(ui::Path::roundedRect(card.translated(0.5 * lift + 2, lift + 3), 10), inkAtOpacity(0.08 * f + 0.1));
    const ui::Path shape = ui::Path::roundedRect(card, 10);
    g.fill(shape, PaperPalette::paperLight().opacity(0.45 * f + 0.3));
    g.stroke(shape, inkAtOpacity(0.15 * f + 0.18), 0.9);
  }
  if (f >= 0.98) {
    // The detail lines take the card's paper colour here instead of the backdrop that solid() uses
    // by default, because the object now lies on the card.
    solid(g, art, PaperPalette::paperLight());
    goldDot(g, card.right() - 8, card.top() + 8, 4.8);
  } else {
    outline(g, art, inkAtOpacity(0.3 * f + 0.2), 1);
  }
}

}  // namespace vantry::object_styles
