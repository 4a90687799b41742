// The fifty's floret disc, still rings, peapods, vine and walnuts.
#include "FiftyDraw.h"
#include "FiftyDrawKit.h"

namespace vantry::FiftyDraw {
using namespace fifty;

// Spreads 140 florets over the disc and gives each to the habit whose sector it lies in, so their
// number does not depend on the habits. A habit's fraction lights its sector from the centre
// outwards.
void floretDisc(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const SceneFrame s(geom, items.size());
  const double disc = 0.92 * s.R;
  g.fill(circle(s.c, disc), PaperPalette::paleParchment().opacity(0.45));
  g.stroke(circle(s.c, disc), ink(0.2), 1);
  // Every floret takes its owner's colour: with no habits only the disc shows.
  if (items.empty()) return;
  for (int k = 0; k < 140; ++k) {
    // The square root keeps the florets evenly dense over the disc; a plain k / 140 would crowd
    // the centre.
    const double r = std::sqrt(k / 140.0) * 0.94 * disc;
    const QPointF p = polarPoint(s.c, r, k * 2.399963);
    // With x before y the angle runs clockwise from twelve o'clock. The left half comes out
    // negative, so a full turn is added there.
    double angle = std::atan2(p.x() - s.c.x(), s.c.y() - p.y());
    if (angle < 0) angle += kTau;
    // The remainder catches an angle that rounds to a full turn: that would be sector n, one past
    // the last, and becomes 0.
    const int j = int(std::floor(angle * s.n / kTau)) % s.n;
    const RingItem &owner = items[std::size_t(j)];
    const double u = r / disc;
    // The 0.7 u makes the rim lag: at fraction 0.5 the centre has level 0.85 and the outermost
    // florets about 0.19. The factor 1.7 lets fraction 1 reach the full level right out to the
    // rim.
    const double level = art::clamp01(1.7 * owner.fraction - 0.7 * u);
    const ui::Path floret = circle(p, (2.4 + 3.8 * u) / 2);
    if (level > 0.02)
      g.fill(floret, tint(owner, (0.8 + 0.2 * std::sin(j - 4 * u + 1.1 * t)) * (0.3 + 0.6 * level)));
    else
      g.stroke(floret, ink(0.18), 0.6);
  }
}

// The time stays unnamed here and in the next three drawings: their gallery rows are marked still,
// so a frame is painted once and copied. Motion added here would not show unless the row's mark
// changed too.
void stillRings(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  const double ripples[3] = {0.4 * b, 0.7 * b, b};
  for (const RingItem &item : items) {
    const QPointF a = s.anchor(item.index);
    const ui::Path stone = paperWobblePath(a, 4, 4, double(item.habit.id), 0.04);  // its own shape per habit
    g.fill(stone, ink(0.5));
    for (int r = 0; r < 3; ++r) {
      // Ripples close one after another from the inside: fraction 0.5 gives 1, 0.5 and 0, which
      // draws a whole ring, a half sweep over its dashed guide, and a bare guide.
      const double v = art::clamp01(3 * item.fraction - r);
      if (v >= 0.98) {
        g.stroke(circle(a, ripples[r]), tint(item, 0.7), 1.3);
        continue;
      }
      g.stroke(circle(a, ripples[r]), ink(0.12), dashed(0.8, 1.5, 5));
      if (v > 0.02) g.stroke(clockSweep(a, ripples[r], v), tint(item, 0.65), roundStroke(1.3));
    }
  }
}

void peapods(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  for (const RingItem &item : items) {
    const QPointF a = s.anchor(item.index);
    const double f = item.fraction;
    ui::Path pod;
    pod.move({a.x() - b, a.y()});
    pod.addQuadCurve({a.x() + b, a.y()}, {a.x(), a.y() - 0.55 * b});
    pod.addQuadCurve({a.x() - b, a.y()}, {a.x(), a.y() + 0.55 * b});
    pod.closeSubpath();
    g.fill(pod, PaperPalette::leafGreen().opacity(0.14 + 0.12 * f));
    g.stroke(pod, f > 0.01 ? tint(item, 0.85) : ink(0.26), 1.1);
    ui::Path stalk;
    stalk.move({a.x() - b, a.y()});
    stalk.addQuadCurve({a.x() - b - 8, a.y() - 9}, {a.x() - b - 8, a.y() - 1});
    g.stroke(stalk, PaperPalette::leafGreen().opacity(0.6), 1);
    for (int i = 0; i < 5; ++i) {
      // Each pea owns a fifth: fraction 0.5 gives 1, 1, 0.5, 0 and 0. An untouched pea keeps half
      // its full radius, so an empty pod still shows five places.
      const double w = art::clamp01(5 * f - i);
      const ui::Path pea = circle({a.x() - 0.68 * b + 0.34 * b * i, a.y()}, (0.5 + 0.5 * w) * 0.19 * b);
      if (w > 0.02) {
        g.fill(pea, tint(item, 0.7 * w));
        g.stroke(pea, tint(item, 0.85), 0.8);
      } else {
        g.stroke(pea, ink(0.22), 0.8);
      }
    }
  }
}

void vine(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double leafLength = 0.2 * s.R;
  for (const RingItem &item : items) {
    // Taking 0.05 rad off both ends leaves a gap between neighbours; with seven habits an arc
    // spans about 0.80 of its 0.90 rad.
    const double a0 = double(item.index) / s.n * kTau + 0.05;
    const double a1 = double(item.index + 1) / s.n * kTau - 0.05;
    const double f = item.fraction;
    const auto arc = [&](double from, double to) {
      ui::Path p;
      p.addArc(s.c, s.R, ui::Angle::ofRadians(from - kPi / 2), ui::Angle::ofRadians(to - kPi / 2), false);
      return p;
    };
    if (f < 0.98) g.stroke(arc(a0, a1), ink(0.13), dashed(1, 0.5, 6));
    if (f <= 0.02) continue;
    g.stroke(arc(a0, a0 + f * (a1 - a0)), PaperPalette::barkBrown().opacity(0.75), roundStroke(1.8));
    const auto sprout = [&](double at, double turn) {
      const double angle = a0 + at * (a1 - a0);
      const ui::Path p = leaf(polarPoint(s.c, s.R, angle), angle + turn, leafLength, 0.3);
      g.fill(p, tint(item, 0.6));
      g.stroke(p, tint(item, 0.8), 1);
    };
    if (f > 0.3) sprout(0.3, 0.5);
    if (f > 0.65) sprout(0.65, -0.5);
    if (f >= 0.98) g.fill(circle(polarPoint(s.c, s.R, a1), 3), PaperPalette::gold().opacity(0.95));
  }
}

void walnuts(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const SceneFrame s(geom, items.size());
  const double b = s.sector();
  const double h = 0.85 * b, bulge = 1.15 * b;
  for (const RingItem &item : items) {
    const QPointF a = s.anchor(item.index);
    const double top = a.y() - h, bottom = a.y() + h;
    const double f = item.fraction;
    // k is the side, -1 for left, and mirrors the curves. The left shell fills over the first half
    // of the fraction and the right over the second: 0.75 gives shares 1 and 0.5.
    for (const auto &[k, share] : {std::pair{-1.0, std::min(2 * f, 1.0)}, std::pair{1.0, std::max(2 * f - 1, 0.0)}}) {
      ui::Path half;
      half.move({a.x(), top});
      half.addQuadCurve({a.x(), bottom}, {a.x() + k * bulge, a.y()});
      half.closeSubpath();
      if (share > 0.02) {
        g.fill(half, tint(item, 0.55 * share));
        g.stroke(half, tint(item, 0.85), 1.1);
      } else {
        g.stroke(half, ink(0.26), 1.1);
      }
      for (const double inset : {6.0, 12.0}) {
        ui::Path ridge;
        ridge.move({a.x(), top + inset});
        ridge.addQuadCurve({a.x(), bottom - inset}, {a.x() + k * (bulge - 1.5 * inset), a.y()});
        g.stroke(ridge, ink(0.12 + 0.1 * share), 0.7);
      }
    }
    g.stroke(line({a.x(), top}, {a.x(), bottom}), ink(0.35), 0.9);
  }
}

}  // namespace vantry::FiftyDraw
