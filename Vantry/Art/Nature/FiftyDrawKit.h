// What the fifty gallery's own drawings share: the clock-face geometry of one
// scene (habit angles, anchors, the sector size), the pointed leaf and a few
// ways of painting a shape. Pure; main thread like every canvas.
#pragma once

#include "Art/Parchment/RingScenes.h"
#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/NameRing.h"
#include "Art/SceneKit/NatureScene.h"
#include "Art/SceneKit/PaperHabit.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Path.h"

#include <QPointF>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace vantry::fifty {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTau = 2 * std::numbers::pi;

// One scene's circle: its centre, radius and habit count (at least 1), with
// the ring pictures' habit angles, anchors and element size.
struct SceneFrame {
  QPointF c;
  double R = 0;
  int n = 1;

  SceneFrame(const PaperGeom &geom, std::size_t items) : c(geom.c), R(geom.R), n(ringSlots(int(items))) {}
  // The habit angle, where the cell writes the habit's label.
  double theta(int index) const { return ringAngle(index, n); }
  QPointF anchor(int index) const { return polarPoint(c, R, theta(index)); }
  // The room one habit's object has: min(2πR / n × 0.3, 0.3 R).
  double sector() const { return ringElementSize(R, n); }
};

using ring_scenes::circle;
using ring_scenes::clockSweep;
using ring_scenes::fillToLevel;
using ring_scenes::line;
// The pointed leaf from a base towards a clock direction.
using ring_scenes::leaf;

// The open polyline through the points.
inline ui::Path polyline(const std::vector<QPointF> &points) {
  ui::Path p;
  if (points.empty()) return p;
  p.move(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) p.addLine(points[i]);
  return p;
}

inline ui::StrokeStyle roundStroke(double width) { return {.lineWidth = width, .cap = ui::LineCap::round}; }
inline ui::StrokeStyle dashed(double width, double on, double off) { return {.lineWidth = width, .dash = {on, off}}; }

// The share of the i-th of several parts growing in turn over m: m − i limited
// to 1, or none while it is negative or a sliver no larger than `least`.
inline std::optional<double> partShare(double m, int i, double least) {
  const double w = m - i;
  if (w < 0 || (w < 1 && w <= least)) return std::nullopt;
  return std::min(w, 1.0);
}

// Draws what `paint` puts inside `box` (canvas points) from an image kept per
// key, box size and pixel scale: a layer that only changes with its key and
// size is rasterised once, not each frame. The box is laid on whole pixels
// (its fraction of a pixel is part of the key), so the kept copy lands sharp.
inline void drawKeptLayer(ui::GraphicsContext &g, std::uint64_t key, const QRectF &box,
                          const std::function<void(ui::GraphicsContext &)> &paint) {
  const double scale = art::canvasScale(g);
  const QPointF snapped(std::floor(box.left() * scale) / scale, std::floor(box.top() * scale) / scale);
  const QPointF offset = box.topLeft() - snapped;
  const QSizeF size(std::ceil((box.width() + offset.x()) * scale) / scale,
                    std::ceil((box.height() + offset.y()) * scale) / scale);
  const auto sub = [scale](double v) { return std::uint64_t(std::llround(v * scale * 64)) & 0xFF; };
  const std::uint64_t fullKey = key ^ (sub(offset.x()) << 48) ^ (sub(offset.y()) << 56);
  const QImage &image = art::stillImage(fullKey, size, scale, g.environment(), [&](ui::GraphicsContext &c) {
    c.translateBy(-box.left() + offset.x(), -box.top() + offset.y());
    paint(c);
  });
  art::drawStill(g, image, scale, QRectF(snapped, size));
}

inline ui::Color ink(double opacity) { return PaperPalette::ink().opacity(opacity); }
inline ui::Color tint(const RingItem &item, double opacity) { return item.habit.tint.opacity(opacity); }

}  // namespace vantry::fifty
