#include "RingScenes.h"

#include "Art/SceneKit/NameRing.h"
#include "Art/SceneKit/PaperPalette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantry::ring_scenes {

namespace P = PaperPalette;

void drawRingLotus(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s;
    const QPointF q = e.P + QPointF(0, 0.35 * s);
    const QRectF rect(-0.22 * s, -1.15 * s, 0.44 * s, 1.15 * s);
    for (int j = 0; j < 6; ++j) {
      ui::GraphicsContext c = frameAt(g, q, (j - 2.5) * 0.42);
      const ui::Path shape = petal(rect, 0.85);
      const double p = std::clamp(6 * f - j, 0.0, 1.0);
      if (p > 0.02) {
        c.fill(shape, item.habit.tint.opacity(0.6 * p));
        c.stroke(shape, item.habit.tint.opacity(0.85), 0.9);
      } else {
        c.stroke(shape, P::ink().opacity(0.22), 0.9);
      }
    }
    g.fill(circle(q, 3), P::gold().opacity(f > 0.01 ? 0.9 : 0.35));
  }
}

void drawRingSprouts(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x();
    const QPointF G(x, e.P.y() + 0.7 * s);
    const ui::Path mound = ui::Path::ellipse({x - 0.55 * s, G.y() - 4, 1.1 * s, 9});
    g.fill(mound, P::barkBrown().opacity(0.3));
    g.stroke(mound, P::ink().opacity(0.2), 0.8);
    if (f < 0.05) {
      g.fill(ui::Path::ellipse({x - 2.5, G.y() - 3, 5, 6}), P::barkBrown().opacity(0.7));
      continue;
    }
    const double hs = std::min(1.1 * f, 1.0) * 1.5 * s;
    const QPointF T(x + 3 * f * std::sin(1.5 * e.i + 0.7 * t), G.y() - hs);
    ui::Path stem;
    stem.move(G);
    stem.addQuadCurve(T, {x, G.y() - 0.5 * hs});
    g.stroke(stem, P::leafGreen().opacity(0.45 + 0.4 * f), 1.6);
    if (f > 0.45) {
      const double L = std::min((f - 0.45) / 0.4, 1.0) * 0.55 * s;
      const QPointF N(T.x(), T.y() + 0.18 * hs);
      for (double psi : {-1.15, 1.15}) {
        const ui::Path l = leaf(N, psi, L);
        g.fill(l, item.habit.tint.opacity(0.6));
        g.stroke(l, item.habit.tint.opacity(0.8), 1);
        g.stroke(line(N, N + 0.8 * L * dir(psi)), P::paperLight().opacity(0.5), 0.7);
      }
    }
    if (f >= 0.98) g.fill(ui::Path::ellipse({T.x() - 3.4, T.y() - 7, 6.8, 8.5}), P::gold().opacity(0.9));
  }
}

void drawRingAcorns(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    const QRectF nutRect(x - 0.55 * s, y - 0.35 * s, 1.1 * s, 1.15 * s);
    const ui::Path nut = pointedBelow(nutRect, 4);
    if (f > 0.01) {
      fillToLevel(g, nut, nutRect, f, item.habit.tint.opacity(0.6));
      g.stroke(nut, item.habit.tint.opacity(0.9), 1.1);
    } else {
      g.stroke(nut, P::ink().opacity(0.28), 1.1);
    }
    const QRectF capRect(x - 0.62 * s, y - 0.72 * s, 1.24 * s, 0.45 * s);
    ui::Path cap;
    cap.move(capRect.bottomLeft());
    cap.addQuadCurve(capRect.bottomRight(), {capRect.center().x(), capRect.top() - 6});
    cap.closeSubpath();
    g.fill(cap, P::paleParchment().opacity(0.9));
    g.stroke(cap, P::ink().opacity(0.45), 1.1);
    {
      ui::GraphicsContext c = g;
      c.clip(cap);
      for (int k = 0; k < 5; ++k) {
        const double hx = capRect.left() + k * capRect.width() / 4;
        c.stroke(line({hx - 4, capRect.top()}, {hx + 4, capRect.bottom()}), P::ink().opacity(0.22), 0.7);
      }
    }
    g.stroke(line({x, capRect.top() - 2}, {x + 3, capRect.top() - 8}), P::barkBrown().opacity(0.7), 1.6);
  }
}

void drawRingSlices(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s;
    if (f > 0.01) {
      ui::Path wedge;
      wedge.move(e.P);  // the arc joins the centre: a pie wedge, not a chord
      wedge.addArc(e.P, 0.86 * s, ui::Angle::degrees(-90), ui::Angle::degrees(-90 + 360 * f), false);
      wedge.closeSubpath();
      g.fill(wedge, item.habit.tint.opacity(0.5));
    }
    for (int k = 0; k < 6; ++k)
      g.stroke(line(e.P, e.P + 0.86 * s * dir(k * kPi / 3)), P::paperLight().opacity(0.6), 0.8);
    g.stroke(circle(e.P, 0.88 * s), P::paperLight().opacity(0.7), 1.2);
    g.stroke(circle(e.P, s), f > 0.01 ? item.habit.tint.opacity(0.85) : P::ink().opacity(0.3), 1.6);
  }
}

void drawRingLeaves(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s;
    ui::GraphicsContext c = frameAt(g, geom.c, e.a + 0.015 * std::sin(e.i + 0.5 * t));
    const QRectF rect(-0.62 * s, -2.15 * s, 1.24 * s, 1.8 * s);
    const ui::Path shape = petal(rect, 0.9);
    c.stroke(line({0, -0.1 * s}, {0, -0.35 * s + 2}), P::leafGreen().opacity(0.5), 1.2);
    if (f > 0.01) {
      fillToLevel(c, shape, rect, f, item.habit.tint.opacity(0.6));
      c.stroke(shape, item.habit.tint.opacity(0.9), 1.1);
    } else {
      c.stroke(shape, P::ink().opacity(0.26), 1.1);
    }
    c.stroke(line({0, -0.35 * s - 2}, {0, -1.7 * s}), P::paperLight().opacity(0.55), 0.8);
  }
}

void drawRingRings(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double s = e.s, grown = 4 * item.fraction;
    g.fill(circle(e.P, 2.5), P::barkBrown().opacity(0.6));
    for (int k = 0; k < 4; ++k) {
      const double r = (0.32 + 0.17 * (k + 1)) * s;
      const double q = grown - k;
      if (q >= 1)
        g.stroke(circle(e.P, r), item.habit.tint.opacity(0.8), 1.4);
      else if (q > 0.02)
        g.stroke(clockSweep(e.P, r, q), item.habit.tint.opacity(0.7), ui::StrokeStyle{.lineWidth = 1.4, .cap = ui::LineCap::round});
      else
        g.stroke(circle(e.P, r), P::ink().opacity(0.16), ui::StrokeStyle{.lineWidth = 0.8, .dash = {1.5, 4.5}});
    }
  }
}

void drawRingShells(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  constexpr int kSegments = 52;
  const double turns = 2.6 * 2 * kPi;
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s;
    const auto at = [&](int m) {
      const double theta = m * turns / kSegments;
      return e.P + s * std::pow(0.42, (turns - theta) / (2 * kPi)) * dir(theta);
    };
    const auto spiral = [&](int last) {
      ui::Path p;
      p.move(at(0));
      for (int m = 1; m <= last; ++m) p.addLine(at(m));
      return p;
    };
    g.stroke(spiral(kSegments), P::ink().opacity(0.15), ui::StrokeStyle{.lineWidth = 0.8, .dash = {1, 4}});
    if (f > 0.02)
      g.stroke(spiral(std::clamp(int(kSegments * f), 1, kSegments)), item.habit.tint.opacity(0.85),
               ui::StrokeStyle{.lineWidth = 1.8, .cap = ui::LineCap::round});
  }
}

}  // namespace vantry::ring_scenes
