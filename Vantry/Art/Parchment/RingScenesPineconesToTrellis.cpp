#include "RingScenes.h"

#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/NatureScene.h"
#include "Art/SceneKit/PaperPalette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantry::ring_scenes {

namespace P = PaperPalette;

void drawRingPinecones(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  static constexpr std::array<int, 4> kScales{4, 4, 4, 3};
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    for (int r = 0; r < 4; ++r) {
      const int count = kScales[std::size_t(r)];
      const double l = (1 - 0.18 * r) * s;
      const double top = y + 0.32 * s - 0.42 * s * r;
      const double lit = count * std::clamp(4 * f - r, 0.0, 1.0);
      for (int k = 0; k < count; ++k) {
        const ui::Path scale =
            pointedBelow(QRectF(x + (k - (count - 1) / 2.0) * 0.55 * l - 0.24 * l, top, 0.48 * l, 0.42 * s), 2);
        const double sigma = std::clamp(lit - k, 0.0, 1.0);
        if (sigma > 0.02) {
          g.fill(scale, item.habit.tint.opacity(0.55 * sigma));
          g.stroke(scale, item.habit.tint.opacity(0.85), 0.9);
        } else {
          g.stroke(scale, P::ink().opacity(0.24), 0.9);
        }
      }
    }
    g.fill(ui::Path::ellipse({x - 2.5, y - 1.1 * s, 5, 7}), f >= 0.98 ? item.habit.tint.opacity(0.8) : P::ink().opacity(0.25));
  }
}

void drawRingLadybirds(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  static constexpr std::array<QPointF, 5> kSpots{{{-0.42, -0.15}, {0.42, -0.15}, {-0.3, 0.4}, {0.3, 0.4}, {0, 0.05}}};
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    const ui::Path shell = ui::Path::ellipse({x - 0.8 * s, y - 0.72 * s, 1.6 * s, 1.5 * s});
    g.fill(shell, item.habit.tint.opacity(0.2 + 0.5 * f));
    g.stroke(shell, f > 0.01 ? item.habit.tint.opacity(0.9) : P::ink().opacity(0.3), 1.2);
    g.stroke(line({x, y - 0.72 * s}, {x, y + 0.78 * s}), P::ink().opacity(0.35), 0.9);
    g.fill(ui::Path::ellipse({x - 0.3 * s, y - 0.94 * s, 0.6 * s, 0.4 * s}), P::ink().opacity(0.6));
    for (int j = 0; j < 5; ++j) {
      const double alpha = std::clamp(5 * f - j, 0.0, 1.0);
      if (alpha > 0.02) g.fill(circle(e.P + s * kSpots[std::size_t(j)], 0.16 * s * alpha), P::ink().opacity(0.65 * alpha));
    }
  }
}

void drawRingEggs(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    const ui::Path egg = ui::Path::ellipse({x - 0.68 * s, y - 0.88 * s, 1.36 * s, 1.76 * s});
    g.fill(egg, P::paperLight().opacity(0.55));
    g.stroke(egg, f > 0.01 ? item.habit.tint.opacity(0.85) : P::ink().opacity(0.3), 1.2);
    // Each habit keeps its own speckles: they come from its id, never from chance.
    for (int j = 0; j < 4; ++j) {
      const double k = 7.0 * double(item.habit.id) + j;
      const double u = art::hash2(k, 61.7) - 0.5, v = art::hash2(k, 63.1) - 0.5;
      g.fill(ui::Path::ellipse({x + 0.9 * s * u, y + 1.2 * s * v, 2, 2}), item.habit.tint.opacity(0.4));
    }
    const int m = int(std::min(f, 1.0) * 5);
    if (m >= 1) {
      const double left = x - 0.68 * s + 4, y0 = y - 0.1 * s;
      ui::Path crack;
      crack.move({left, y0});
      for (int j = 0; j < m; ++j) crack.addLine({left + (j + 1) * (1.36 * s - 8) / 5, y0 + (j % 2 == 0 ? -0.16 : 0.16) * s});
      g.stroke(crack, P::ink().opacity(0.55), ui::StrokeStyle{.lineWidth = 1.1, .join = ui::LineJoin::round});
    }
    if (f >= 0.98) {
      ui::Path beak;
      beak.move({x - 4, y - 0.12 * s});
      beak.addLine({x + 4, y - 0.12 * s});
      beak.addLine({x, y - 0.3 * s});
      beak.closeSubpath();
      g.fill(beak, P::gold().opacity(0.95));
    }
  }
}

void drawRingCairns(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  static constexpr std::array<double, 4> kWidths{1.15, 0.92, 0.7, 0.48};
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s;
    for (int i = 0; i < 4; ++i) {
      const double rx = 0.5 * kWidths[std::size_t(i)] * s;
      // Each habit's stones keep their own outlines: the seed is its id.
      const ui::Path stone = paperWobblePath(e.P + QPointF(0, 0.75 * s - 0.3096 * s * (i + 1)), rx, 0.62 * rx,
                                             i + 5.0 * double(item.habit.id), 0.09);
      const double alpha = std::clamp(4 * f - i, 0.0, 1.0);
      if (alpha > 0.02) {
        g.fill(stone, item.habit.tint.opacity((0.35 + 0.15 * i) * alpha));
        g.stroke(stone, item.habit.tint.opacity(0.85), 1);
      } else {
        g.stroke(stone, P::ink().opacity(0.2), 1);
      }
    }
  }
}

void drawRingTides(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    const ui::Path well = circle(e.P, s);
    if (f > 0.02) {
      ui::GraphicsContext c = g;
      c.clip(well);
      const double yw = y + s - 2 * s * f;
      ui::Path water;
      water.move({x - s, yw});
      for (int k = 0; 4.0 * k <= 2 * s; ++k) {
        const double X = x - s + 4.0 * k;
        water.addLine({X, yw + 1.8 * std::sin(X / 9 + 1.4 * t + e.i)});
      }
      water.addLine({x + s, y + s});
      water.addLine({x - s, y + s});
      water.closeSubpath();
      c.fill(water, item.habit.tint.opacity(0.5));
      c.stroke(line({x - s + 4, yw + 3}, {x + s - 4, yw + 3}), P::paperLight().opacity(0.5),
               ui::StrokeStyle{.lineWidth = 1, .dash = {4, 4}});
    }
    g.stroke(well, f > 0.01 ? item.habit.tint.opacity(0.9) : P::ink().opacity(0.3), 1.4);
  }
}

void drawRingTrellis(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    g.stroke(line({x, y + 0.95 * s}, {x, y - 0.95 * s}), P::barkBrown().opacity(0.5), 1.6);
    if (f > 0.02) {
      const double H = 1.9 * s * f;
      const auto at = [&](int j) {
        return QPointF(x + 0.34 * s * std::sin(4.4 * kPi * j / 30 + e.i), y + 0.95 * s - H * j / 30);
      };
      ui::Path vine;
      vine.move(at(0));
      for (int j = 1; j <= 30; ++j) vine.addLine(at(j));
      g.stroke(vine, item.habit.tint.opacity(0.8), ui::StrokeStyle{.lineWidth = 1.5, .cap = ui::LineCap::round});
      for (int j : {4, 13, 22}) {
        const ui::Path l = leaf(at(j), j % 2 == 0 ? 1.35 : -1.35, 0.34 * s);
        g.fill(l, item.habit.tint.opacity(0.5));
        g.stroke(l, item.habit.tint.opacity(0.7), 1);
      }
    }
    if (f >= 0.98) {
      const QPointF F(x, y - 0.95 * s - 4);
      for (int v = 0; v < 5; ++v) {
        const ui::Path l = leaf(F, 2 * kPi * v / 5, 0.22 * s, 0.34);
        g.fill(l, item.habit.tint.opacity(0.6));
        g.stroke(l, item.habit.tint.opacity(0.8), 1);
      }
      g.fill(circle(F, 2.6), P::gold().opacity(0.95));
    }
  }
}

}  // namespace vantry::ring_scenes
