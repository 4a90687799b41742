#include "RingScenes.h"

#include "Art/PaperHabitDetailPage.h"
#include "Art/SceneKit/NameRing.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Text.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vantry::ring_scenes {

namespace P = PaperPalette;

ui::Font rounded(double size, ui::Font::Weight weight) { return ui::Font::system(size, weight, ui::Font::Design::rounded); }

QString tr(const char *text) { return QCoreApplication::translate("RingScenes", text); }

void drawRingBloom(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const int n = ringSlots(int(items.size()));
  const double R = geom.R;
  const double h = std::min(2 * kPi * R / n * 0.42, 0.42 * R);
  const QRectF rect(-h / 2, -0.98 * R, h, 0.78 * R);
  for (const RingItem &item : items) {
    const double f = item.fraction;
    ui::GraphicsContext c = frameAt(g, geom.c, ringAngle(item.index, n) + 0.012 * std::sin(item.index + 0.45 * t));
    const ui::Path shape = petal(rect, 0.9);
    if (f > 0.01) {
      fillToLevel(c, shape, rect, f, item.habit.tint.opacity(0.65));
      c.stroke(shape, item.habit.tint.opacity(0.9), 1.1);
    } else {
      c.stroke(shape, P::ink().opacity(0.25), 1.1);
    }
    if (f > 0.03 && f < 0.97)
      levelLine(c, shape, rect, rect.bottom() - f * rect.height(), 2, P::paperLight().opacity(0.7), 1);
  }
  const ui::Path centre = circle(geom.c, 0.184 * R);
  g.fill(centre, P::paleParchment().opacity(0.9));
  g.stroke(centre, P::gold().opacity(0.7), 1.2);

  double sum = 0;
  for (const RingItem &item : items) sum += item.fraction;
  const double mean = items.empty() ? 0 : sum / double(items.size());
  const qint64 percent = std::isfinite(mean) ? qint64(std::round(mean * 100)) : 0;
  g.draw(ui::Text(tr("%1").arg(percent)).font(rounded(22, ui::Font::Weight::semibold)).foregroundColor(P::ink().opacity(0.9)),
         geom.c + QPointF(0, -3));
  g.draw(ui::Text(tr("today")).font(rounded(9, ui::Font::Weight::medium)).foregroundColor(P::mutedInk()),
         geom.c + QPointF(0, 13));

  for (const RingItem &item : items)
    drawRingLabel(g, item, nameRingPoint(geom.c, 0.98 * R + 26, ringAngle(item.index, n), 0, geom.size, kRingLabelBounds));
}

void drawRingMoons(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    g.stroke(circle(e.P, s), P::ink().opacity(0.32), 1.2);
    g.fill(moonPhasePath(x, y, s, f), item.habit.tint.opacity(0.8));
    if (f > 0.7) {
      g.stroke(circle({x + 0.3 * s, y - 0.25 * s}, 0.13 * s), P::paperLight().opacity(0.5), 0.8);
      g.stroke(circle({x + 0.1 * s, y + 0.3 * s}, 0.09 * s), P::paperLight().opacity(0.5), 0.8);
    }
  }
}

void drawRingSunrises(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    const double r = 0.62 * s;
    const double ys = y + r - 1.9 * r * std::clamp(f, 0.0, 1.0);
    {
      ui::GraphicsContext sky = g;
      sky.clip(ui::Path(QRectF(x - 1.2 * s, y - 1.4 * s, 2.4 * s, 1.4 * s)));
      const ui::Path sun = circle({x, ys}, r);
      sky.fill(sun, item.habit.tint.opacity(0.75));
      sky.stroke(sun, item.habit.tint.opacity(0.9), 1);
      if (f >= 0.98) {
        for (int j = 0; j < 5; ++j) {
          const QPointF d = dir((j - 2) * 0.42 - kPi / 2);
          sky.stroke(line(QPointF(x, ys) + (3 + r) * d, QPointF(x, ys) + (9 + r) * d), P::gold().opacity(0.75), 1.1);
        }
      }
    }
    g.stroke(line({x - 1.1 * s, y}, {x + 1.1 * s, y}), P::ink().opacity(0.5), 1.3);
    if (f > 0.05)
      g.stroke(line({x - 0.6 * r, y + 6}, {x + 0.6 * r, y + 6}), item.habit.tint.opacity(0.35 * f),
               ui::StrokeStyle{.lineWidth = 1.6, .dash = {3, 3}});
  }
}

void drawRingButterflies(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    const double alpha = 0.85 + 0.06 * f * std::sin(1.7 * e.i + 2.2 * t);
    const QRectF rect(-0.42 * s, -1.05 * s, 0.84 * s, 1.05 * s);
    for (const auto &[side, w] : {std::pair{-1.0, std::min(2 * f, 1.0)}, std::pair{1.0, std::max(2 * f - 1, 0.0)}}) {
      ui::GraphicsContext c = frameAt(g, e.P, side * alpha);
      const ui::Path wing = petal(rect, 0.9);
      if (w > 0.01) {
        c.fill(wing, item.habit.tint.opacity(0.3 + 0.45 * w));
        c.stroke(wing, item.habit.tint.opacity(0.9), 1);
      } else {
        c.stroke(wing, P::ink().opacity(0.28), 1);
      }
      if (w >= 0.99) c.fill(ui::Path::ellipse({-3, -0.62 * s, 6, 6}), P::paperLight().opacity(0.8));
    }
    g.fill(ui::Path::roundedRect({x - 2, y - 0.34 * s, 4, 0.62 * s}, 2), P::ink().opacity(0.6));
    const QPointF top(x, y - 0.34 * s);
    const double dx = 0.28 * s * std::sin(0.35), dy = 0.28 * s * std::cos(0.35);
    g.stroke(line(top, top + QPointF(-dx, -dy)), P::ink().opacity(0.5), 0.9);
    g.stroke(line(top, top + QPointF(dx, -dy)), P::ink().opacity(0.5), 0.9);
  }
}

void drawRingDroplets(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    ui::GraphicsContext c = frameAt(g, e.P, kPi);
    const QRectF rect(-0.62 * s, -0.95 * s, 1.24 * s, 1.9 * s);
    const ui::Path drop = petal(rect, 0.8);
    if (f > 0.01) {
      // Turned half a round, the frame's top is the screen's bottom: the water rises from there.
      const double L = std::min(f, 1.0) * rect.height();
      {
        ui::GraphicsContext w = c;
        w.clip(drop);
        w.fill(ui::Path(QRectF(rect.left(), rect.top(), rect.width(), L)), item.habit.tint.opacity(0.55));
      }
      if (f < 0.97) levelLine(c, drop, rect, rect.top() + L, 3, P::paperLight().opacity(0.75), 1);
      c.stroke(drop, item.habit.tint.opacity(0.9), 1.1);
    } else {
      c.stroke(drop, P::ink().opacity(0.28), 1.1);
    }
    g.fill(ui::Path::ellipse({x - 0.3 * s, y + 0.1 * s, 4, 6}), P::paperLight().opacity(0.55));
  }
}

// The flat-topped hexagon of circumradius r around (x, y).
ui::Path hexagon(double x, double y, double r) {
  ui::Path p;
  p.move({x + 0.5 * r, y - 0.866 * r});
  p.addLine({x + r, y});
  p.addLine({x + 0.5 * r, y + 0.866 * r});
  p.addLine({x - 0.5 * r, y + 0.866 * r});
  p.addLine({x - r, y});
  p.addLine({x - 0.5 * r, y - 0.866 * r});
  p.closeSubpath();
  return p;
}

void drawRingHoneycomb(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    const ui::Path cell = hexagon(x, y, s);
    // The level runs over the square around the cell, taller than the cell itself.
    if (f > 0.01) fillToLevel(g, cell, QRectF(x - s, y - s, 2 * s, 2 * s), f, item.habit.tint.opacity(0.5));
    if (f > 0.03 && f < 0.97) {
      ui::GraphicsContext c = g;
      c.clip(cell);
      const double ly = y + s - 2 * s * f;
      c.stroke(line({x - s + 4, ly}, {x + s - 4, ly}), P::gold().opacity(0.8), 1.1);
    }
    g.stroke(cell, f > 0.01 ? item.habit.tint.opacity(0.85) : P::ink().opacity(0.3),
             ui::StrokeStyle{.lineWidth = 1.3, .join = ui::LineJoin::round});
    if (f >= 0.98) g.stroke(hexagon(x, y, 0.72 * s), P::gold().opacity(0.8), 1);
  }
}

void drawRingGrapes(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double) {
  static constexpr std::array<QPointF, 6> kBerries{
      {{-0.52, -0.3}, {0, -0.34}, {0.52, -0.3}, {-0.27, 0.14}, {0.27, 0.14}, {0, 0.56}}};
  const int n = int(items.size());
  for (const RingItem &item : items) {
    const Element e = element(geom, item, n);
    const double f = item.fraction, s = e.s, x = e.P.x(), y = e.P.y();
    g.stroke(line({x, y - 0.95 * s}, {x, y - 0.55 * s}), P::barkBrown().opacity(0.6), 1.2);
    const ui::Path l = leaf({x, y - 0.85 * s}, 1.1, 0.42 * s);
    g.fill(l, P::leafGreen().opacity(0.45));
    g.stroke(l, P::leafGreen().opacity(0.6), 1);
    for (int k = 0; k < 6; ++k) {
      const QPointF b = e.P + s * kBerries[std::size_t(k)];
      const ui::Path berry = circle(b, 0.3 * s);
      const double ripe = 6 * f - k;
      if (ripe >= 0 && std::min(ripe, 1.0) > 0.02) {
        const double r = std::min(ripe, 1.0);
        g.fill(berry, item.habit.tint.opacity(0.75 * r));
        g.fill(ui::Path::ellipse({b.x() - 0.105 * s, b.y() - 0.135 * s, 2.2, 2.2}), P::paperLight().opacity(0.7 * r));
        g.stroke(berry, item.habit.tint.opacity(0.9), 0.9);
      } else {
        g.stroke(berry, P::ink().opacity(0.25), 0.9);
      }
    }
  }
}

}  // namespace vantry::ring_scenes
