// The fifty's sunbeams, cattails, berry twigs, plumes and croziers.
#include "FiftyDraw.h"
#include "FiftyDrawKit.h"

namespace vantry::FiftyDraw {
using namespace fifty;

namespace {
// The clock direction from one point to the next, in 0...2π.
double headingBetween(QPointF from, QPointF to) {
  // Passing x before y and negating y, which grows downwards on screen, puts 0 at the top and
  // counts clockwise. A step to the right gives pi/2; a step to the left gives -pi/2, which the
  // next line turns into 3 pi/2.
  const double a = std::atan2(to.x() - from.x(), -(to.y() - from.y()));
  return a < 0 ? a + kTau : a;
}
}  // namespace

void sunbeams(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const ui::Path heart = circle(s.c, 0.15 * s.R);
  g.fill(heart, PaperPalette::gold().opacity(0.18));
  g.stroke(heart, PaperPalette::gold().opacity(0.7), 1.2);
  const double inner = 0.28 * s.R, outer = 1.05 * s.R;
  for (const RingItem &item : items) {
    const double theta = s.theta(item.index);
    const double f = item.fraction;
    g.stroke(line(polarPoint(s.c, inner, theta), polarPoint(s.c, outer, theta)), ink(0.1), dashed(0.8, 1, 5));
    // A fraction of 0.5 ends at 0.665 R and one of 1.2 at 1.204 R, past the dashed guide; the gold
    // dot uses the same reach and moves out with it.
    const double reach = inner + (outer - inner) * f;  // not capped
    if (f > 0.01) g.stroke(line(polarPoint(s.c, inner, theta), polarPoint(s.c, reach, theta)), tint(item, 0.85), roundStroke(1.8));
    if (f >= 0.98) g.fill(circle(polarPoint(s.c, reach + 6, theta), 2.2), PaperPalette::gold().opacity(0.9));
  }
}

void cattails(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF a = s.anchor(item.index);
    // The head sways while the foot stays at the anchor. The stem's upper end, the head's box and
    // the spike take their x from hx, so they stay joined.
    const double hx = a.x() + 2 * std::sin(1.4 * item.index + 0.5 * t);
    ui::Path stem;
    stem.move({a.x(), a.y() + 0.95 * b});
    stem.addQuadCurve({hx, a.y() - 0.4 * b}, a);
    g.stroke(stem, PaperPalette::leafGreen().opacity(0.55), 1.2);
    ui::Path blade;
    blade.move({a.x(), a.y() + 0.6 * b});
    blade.addQuadCurve({a.x() + 0.75 * b, a.y() - 0.55 * b}, {a.x() + 0.15 * b, a.y() - 0.2 * b});
    g.stroke(blade, PaperPalette::leafGreen().opacity(0.4), 1);
    const QRectF box(hx - 0.17 * b, a.y() - 1.3 * b, 0.34 * b, 0.9 * b);
    const ui::Path head = ui::Path::roundedRect(box, 0.17 * b, ui::RoundedCornerStyle::continuous);
    if (item.fraction > 0.01) {
      // The level is measured in the same box that shapes the head, whose lower edge meets the
      // stem's end at a.y() - 0.4 b.
      fillToLevel(g, head, box, item.fraction, tint(item, 0.65));
      g.stroke(head, tint(item, 0.9), 1);
    } else {
      g.stroke(head, ink(0.28), 1);
    }
    g.stroke(line({hx, box.top()}, {hx, box.top() - 0.3 * b}), PaperPalette::barkBrown().opacity(0.5), 0.9);
  }
}

void berryTwigs(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  constexpr double offsets[3][2] = {{-0.5, 0.05}, {-0.05, -0.15}, {0.35, 0.2}};
  for (const RingItem &item : items) {
    const QPointF a = s.anchor(item.index);
    ui::Path twig;
    twig.move({a.x() - 0.8 * b, a.y() + 0.5 * b});
    twig.addQuadCurve({a.x() + 0.7 * b, a.y() - 0.55 * b}, {a.x(), a.y() - 0.1 * b});
    g.stroke(twig, PaperPalette::barkBrown().opacity(0.6), 1.3);
    const ui::Path shape = leaf({a.x() + 0.45 * b, a.y() - 0.35 * b}, -0.5, 0.5 * b, 0.3);
    g.fill(shape, PaperPalette::leafGreen().opacity(0.4));
    g.stroke(shape, PaperPalette::leafGreen().opacity(0.55), 1);
    const double radius = 0.24 * b;
    for (int i = 0; i < 3; ++i) {
      const QPointF centre(a.x() + offsets[i][0] * b, a.y() + 0.35 * b + offsets[i][1] * b);
      // Berries ripen in the order of offsets: a fraction of 0.5 gives 1.5, so the first is full,
      // the second half and the third just outlined. The radius stays fixed; the colour grows
      // stronger.
      const double w = art::clamp01(3 * item.fraction - i);
      const ui::Path berry = circle(centre, radius);
      if (w > 0.02) {
        g.fill(berry, tint(item, 0.75 * w));
        g.fill(ui::Path::ellipse({centre.x() - 0.35 * radius, centre.y() - 0.45 * radius, 2.2, 2.2}),
               PaperPalette::paperLight().opacity(0.7 * w));
        g.stroke(berry, tint(item, 0.9), 0.9);
      } else {
        g.stroke(berry, ink(0.24), 0.9);
      }
    }
  }
}

void plumes(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF a = s.anchor(item.index);
    const double f = item.fraction;
    const double baseY = a.y() + 0.95 * b, length = 1.9 * b;
    const double bow = (item.index % 2 == 0 ? 1 : -1) * 0.22 * b;  // neighbours bow opposite ways
    // p runs from 0 at the foot to 1 at the tip. The sine is zero at both ends, so the bow leaves
    // them in one vertical line and is widest halfway.
    const auto quill = [&](double p) { return QPointF(a.x() + 0.8 * bow * std::sin(p * kPi), baseY - p * length); };
    std::vector<QPointF> points;
    for (int k = 0; k <= 14; ++k) points.push_back(quill(k / 14.0));
    g.stroke(polyline(points), ink(0.22 + 0.3 * f), roundStroke(1.1));
    for (int i = 0; i < 13; ++i) {
      const double p = 0.15 + 0.065 * i;
      // Lower barbs start first: at a fraction of 0.5 the lowest gets 0.765 and the highest, at p
      // = 0.93, gets 0.063.
      const std::optional<double> share = partShare(1.8 * f - 0.9 * p, 0, 0.03);
      if (!share) continue;
      const double w = *share;
      const QPointF q = quill(p);
      // The direction is taken towards a point a little further up the quill, so the barbs lean
      // with the bow. p + 0.03 is at most 0.96, still on the quill.
      const double phi = headingBetween(q, quill(p + 0.03));
      const double barb = std::sin(p * kPi) * 0.55 * b * w;
      for (const double turn : {-1.05, 1.05}) g.stroke(line(q, polarPoint(q, barb, phi + turn)), tint(item, 0.55 * w), roundStroke(0.8));
    }
  }
}

void croziers(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF a = s.anchor(item.index);
    const double f = item.fraction;
    std::vector<QPointF> points{{a.x(), a.y() + 0.95 * b}};
    double heading = 0.02 * std::sin(item.index + 0.6 * t);
    const double curl = (1 - f) * 0.78;
    for (int j = 1; j <= 24; ++j) {
      // The turn is added to the running heading and grows with j, which winds the stalk into a
      // spiral; up to j = 3 it is zero, so the foot stays straight. An empty habit turns about 6.9
      // radians in total, a fraction of 0.5 half as much, and a full one not at all.
      heading += std::max((j - 1) / 24.0 - 0.12, 0.0) * curl;
      // Equal steps keep the stalk's length at 1.9 b however tightly it curls.
      points.push_back(polarPoint(points.back(), 1.9 * b / 24, heading));
    }
    g.stroke(polyline(points), f > 0.02 ? tint(item, 0.4 + 0.5 * f) : ink(0.28), roundStroke(1.3));
    // points[k + 1] is read below, so k must stay under 24, the index of the last point.
    for (int k = 5; k <= 21; k += 2) {
      const std::optional<double> share = partShare(1.7 * f - 0.7 * k / 24, 0, 0.05);
      if (!share) continue;
      const double w = *share;
      const QPointF q = points[std::size_t(k)];
      const double phi = headingBetween(q, points[std::size_t(k + 1)]);
      const double length = std::sin(k / 24.0 * kPi) * 0.3 * b * w;
      for (const double turn : {-1.15, 1.15}) g.stroke(line(q, polarPoint(q, length, phi + turn)), tint(item, 0.5 * w), roundStroke(0.9));
    }
  }
}

}  // namespace vantry::FiftyDraw
