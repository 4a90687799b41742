// The fifty's wreath, laurel, dew web, daisies and swift loops.
#include "FiftyDraw.h"
#include "FiftyDrawKit.h"

#include "Art/SceneKit/BloomPetal.h"

#include "platform/core/Date.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

namespace vantry::FiftyDraw {
using namespace fifty;

void wreath(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double R = s.R;
  if (!items.empty()) {
    // Each petal takes at most 40 % of its share of the ring, capped at 0.34 R. The cap decides up
    // to seven habits; eight give about 0.314 R.
    const double width = std::min(kTau * R / s.n * 0.4, 0.34 * R);
    const double length = 0.52 * R;
    // The petal stands upright above the origin, from 0.766 R to 1.286 R, so moving the origin to
    // the centre and turning by the habit's angle places it on the ring.
    const QRectF box(-width / 2, -(R + 0.55 * length), width, length);
    const ui::Path petal = BloomPetalShape(0.85).path(box);
    for (const RingItem &item : items) {
      ui::GraphicsContext p = g;
      p.translateBy(s.c.x(), s.c.y());
      p.rotate(ui::Angle::ofRadians(s.theta(item.index) + 0.012 * std::sin(item.index + 0.45 * t)));
      if (item.fraction > 0.01) {
        fillToLevel(p, petal, box, item.fraction, tint(item, 0.6));
        p.stroke(petal, tint(item, 0.9), 1);
      } else {
        p.stroke(petal, ink(0.24), 1);
      }
    }
  }
  // The small leaves between the petals stay, one at least, with no habits too.
  for (int k = 0; k < s.n; ++k) {
    const double a = double(k) / s.n * kTau;
    const ui::Path shape = leaf(polarPoint(s.c, 0.94 * R, a), a + 0.45, 0.16 * R, 0.3);
    g.fill(shape, PaperPalette::leafGreen().opacity(0.35));
    g.stroke(shape, PaperPalette::leafGreen().opacity(0.45), 1);
  }
  // Read once, so the number and the weekday come from the same day even if midnight passes
  // between the two draws.
  const platform::Date today = platform::Date::now();
  g.draw(ui::Text(platform::DateFormat::fromTemplate(today, QStringLiteral("d")))
             .font(ui::Font::system(44, ui::Font::Weight::thin, ui::Font::Design::rounded))
             .foregroundColor(ink(0.9)),
         {s.c.x(), s.c.y() - 4});
  g.draw(ui::Text(platform::DateFormat::fromTemplate(today, QStringLiteral("EEEE")).toUpper())
             .font(ui::Font::system(9, ui::Font::Weight::medium, ui::Font::Design::rounded))
             .foregroundColor(PaperPalette::mutedInk()),
         {s.c.x(), s.c.y() + 26});
}

namespace {
// A laurel leaf with its share of the habit: filled once it shows any, a
// cream midrib from 0.4.
void laurelLeaf(ui::GraphicsContext &g, const RingItem &item, QPointF base, double direction, double length,
                double share) {
  const ui::Path shape = leaf(base, direction, length, 0.3);
  if (share > 0.02) {
    g.fill(shape, tint(item, 0.65 * share));
    g.stroke(shape, tint(item, 0.85), 1);
  } else {
    g.stroke(shape, ink(0.22), 1);
  }
  if (share > 0.4) g.stroke(line(base, polarPoint(base, 0.8 * length, direction)), PaperPalette::paperLight().opacity(0.5 * share), 0.7);
}
}  // namespace

void laurel(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  for (const RingItem &item : items) {
    const double theta = s.theta(item.index);
    // A quarter turn from the spoke would run along the ring; taking off 0.42 tilts the leaves
    // outwards, and the sway changes that by at most 0.02.
    const double a = theta + kPi / 2 - 0.42 + 0.02 * std::sin(item.index + 0.5 * t);
    const double f = item.fraction;
    // The first leaf takes the first half of the fraction and the second the rest: 0.75 gives 1
    // and 0.5, while 0.5 gives 1 and 0.
    laurelLeaf(g, item, polarPoint(s.c, s.R, theta - 0.11), a, 0.42 * s.R, std::min(2 * f, 1.0));
    laurelLeaf(g, item, polarPoint(s.c, s.R, theta + 0.13), a + 0.26, 0.3 * s.R, std::max(2 * f - 1, 0.0));
  }
}

void dewWeb(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const int spokes = 2 * s.n;
  // Odd multiples of pi / spokes put a spoke on either side of the top rather than on it: four
  // habits give eight spokes, at 22.5 degrees, 67.5 degrees and so on.
  const auto spoke = [&](int j) { return (2 * j + 1) * kPi / spokes; };
  // The web follows only the habit count and the radius: kept as an image.
  const double reach = 1.16 * s.R + 1;
  const QRectF box(s.c.x() - reach, s.c.y() - reach, 2 * reach, 2 * reach);
  // The closure draws from the frame alone, not from t or an item. Keep it so: what moves or
  // follows a fraction belongs in the loop below, or the kept image would show it out of date. The
  // key carries s.n in its low bits, so another habit count gets another key.
  drawKeptLayer(g, 0xD3E7'0000'0000ULL + std::uint64_t(s.n), box, [&](ui::GraphicsContext &web) {
    for (int j = 0; j < spokes; ++j)
      web.stroke(line(s.c, polarPoint(s.c, 1.16 * s.R, spoke(j))), ink(j % 2 == 0 ? 0.18 : 0.1), 0.7);
    for (int r = 1; r <= 6; ++r) {
      const double rho = (0.18 + 0.82 * r / 6) * s.R;
      for (int k = 0; k < spokes; ++k) {
        const double a0 = spoke(k), a1 = spoke(k + 1);  // the last pair runs past a full turn
        ui::Path segment;
        segment.move(polarPoint(s.c, rho, a0));
        segment.addQuadCurve(polarPoint(s.c, rho, a1), polarPoint(s.c, 0.95 * rho, (a0 + a1) / 2));
        web.stroke(segment, ink(0.1), 0.6);
      }
    }
  });
  for (const RingItem &item : items) {
    const double m = 5 * item.fraction;
    for (int k = 0; k < 5; ++k) {
      const std::optional<double> share = partShare(m, k, 0.02);
      if (!share) continue;
      const double w = *share;
      // Drop 0 is nearest the centre at 0.3 R and drop 4 furthest out at 1.06 R, with radii that
      // shrink from 5.6 to 3.2 at a full share.
      const QPointF p = polarPoint(s.c, (0.3 + 0.19 * k) * s.R, s.theta(item.index));
      // Stays between 0.3 and 1, so a drop dims but doesn't vanish; it touches the drop's colour,
      // not its size or its highlight.
      const double twinkle = 0.65 + 0.35 * std::sin(1.3 * k + 1.5 * t + item.index);
      const double radius = (5.6 - 0.6 * k) * w;
      g.fill(circle(p, radius), tint(item, 0.55 * w * twinkle));
      g.fill(ui::Path::ellipse({p.x() - 0.35 * radius, p.y() - 0.4 * radius, 1.8, 1.8}),
             PaperPalette::paperLight().opacity(0.8 * w));
    }
  }
}

void daisies(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  const double disc = 0.22 * b;
  for (const RingItem &item : items) {
    const QPointF d = s.anchor(item.index);
    const double f = item.fraction;
    const double sway = 0.02 * std::sin(item.index + 0.5 * t);
    for (int i = 0; i < 8; ++i) {
      const double phi = i * kPi / 4 + sway;
      // Petals open one by one: a fraction of 0.3 gives 2.4, so two are full, the third has 0.4 of
      // its length and the other five show ticks.
      const double share = art::clamp01(8 * f - i);
      if (share > 0.02) {
        const ui::Path petal = leaf(d, phi, 0.85 * b * share, 0.24);
        g.fill(petal, PaperPalette::paperLight().opacity(0.92));
        g.stroke(petal, ink(0.16), 1);
      } else {
        g.stroke(line(polarPoint(d, 0.25 * b, phi), polarPoint(d, 0.4 * b, phi)), ink(0.15), 0.8);
      }
    }
    g.fill(circle(d, disc), PaperPalette::gold().opacity(0.4 + 0.55 * f));
    // The petals are paper white for each habit, so this ring is what carries the habit's colour.
    g.stroke(circle(d, disc + 2.5), tint(item, 0.5 + 0.45 * f), 1.5);
  }
}

void flightLoops(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF p = s.anchor(item.index);
    const double f = item.fraction;
    g.stroke(circle(p, b), ink(0.12), dashed(0.8, 1, 5));
    if (f > 0.01) g.stroke(clockSweep(p, b, f), tint(item, 0.75), roundStroke(1.6));
    // The bird sits at the end of the swept arc: 0 is the top and 0.25 is a quarter turn
    // clockwise, on the right.
    const QPointF bird = polarPoint(p, b, f * kTau);
    // A quarter turn on from the radius points along the circle, in the direction of travel.
    const double heading = f * kTau + kPi / 2;
    // The floor of 0.2 keeps the bird of an empty habit flapping slightly.
    const double flap = 0.22 * std::sin(2.1 * item.index + 6 * t) * std::max(f, 0.2);
    const double spread = 0.9 - flap;
    const ui::Color colour = f > 0.01 ? tint(item, 0.9) : ink(0.35);
    for (const double side : {-1.0, 1.0}) {
      ui::Path wing;
      wing.move(bird);
      wing.addQuadCurve(polarPoint(bird, 0.44 * b, heading + side * spread),
                        polarPoint(bird, 0.26 * b, heading + side * spread - side * 0.4));
      g.stroke(wing, colour, roundStroke(1.4));
    }
    g.fill(circle(bird, 1.8), colour);
  }
}

}  // namespace vantry::FiftyDraw
