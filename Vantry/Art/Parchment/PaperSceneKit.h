// What the twenty parchment drawings share while they draw one frame: the
// habit's place on the circle, its eased done level, the inks and strokes, and
// the labels of the scenes that write their own names.
#pragma once

#include "Art/LeafPath.h"
#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/NatureScene.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Shape.h"

#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace vantry::parchment {

inline constexpr double pi = std::numbers::pi;

// One frame of one scene: the context, the geometry, the list, the toggle
// times, the clock and the scene's ease length.
struct PaperFrame {
  ui::GraphicsContext &g;
  const NatureFrame &nature;
  double D = 1.8;

  int n() const { return int(nature.habits.size()); }
  double R() const { return nature.R; }
  QPointF c() const { return nature.c; }
  // Habit i's own angle, half a sector after twelve o'clock.
  double theta(int i) const { return 2 * pi * (i + 0.5) / std::max(n(), 1); }
  // The point r along a from the centre (or from `from`).
  QPointF at(double r, double a) const { return art::clockPoint(nature.c, r, a); }
  double level(const DuskHabit &h) const { return nature.level(h, D); }
};

// An element counts as shown once its level passes 0.02.
inline bool shown(double L) { return L > 0.02; }

inline ui::StrokeStyle roundCapped(double width) {
  return ui::StrokeStyle{.lineWidth = width, .cap = ui::LineCap::round, .join = ui::LineJoin::miter, .miterLimit = 10, .dash = {}};
}
inline ui::StrokeStyle dashed(double width, double on, double off) {
  return ui::StrokeStyle{.lineWidth = width, .cap = ui::LineCap::butt, .join = ui::LineJoin::miter, .miterLimit = 10,
                         .dash = {on, off}};
}

inline const ui::Color &ink() { return PaperPalette::ink(); }

inline ui::Path circle(QPointF centre, double r) { return ui::Path::ellipse(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r)); }
inline ui::Path line(QPointF a, QPointF b) {
  ui::Path p;
  p.move(a);
  p.addLine(b);
  return p;
}
inline ui::Path polyline(const std::vector<QPointF> &points) {
  ui::Path p;
  if (points.empty()) return p;
  p.move(points.front());
  for (size_t k = 1; k < points.size(); ++k) p.addLine(points[k]);
  return p;
}
inline ui::Path leaf(QPointF base, double angle, double length, double width) {
  return leafPath(base.x(), base.y(), angle, length, width);
}

// The usual pair: filled and outlined in the tint once shown, else a faint ink outline.
void inkOrTint(ui::GraphicsContext &g, const ui::Path &outline, double L, const ui::Color &tint, double fillOpacity,
               double tintOutline, double inkOutline, double width);

// A drawing that keeps its shape within `area` (`key` names the drawing, its
// colours included), kept as an image of the whole pixels round the area and
// copied at `opacity`: the copy lands on the pixels the drawing itself would,
// and costs less than filling or dashing a large shape each frame.
void drawKept(ui::GraphicsContext &g, std::uint64_t key, const QRectF &area, double opacity,
              const std::function<void(ui::GraphicsContext &)> &draw);

// `key` mixed with a colour's components, for a kept drawing in that colour.
std::uint64_t colourKey(std::uint64_t key, const ui::Color &colour);

// A whole circle stroked in `colour` at `opacity`, kept as above: a long dashed
// ring costs a copy rather than hundreds of dashes each frame.
void strokeKeptCircle(ui::GraphicsContext &g, QPointF centre, double r, const ui::Color &colour, double opacity,
                      const ui::StrokeStyle &style);

// The direction from a to b, clockwise from up, in 0...2π.
inline double heading(QPointF a, QPointF b) { return art::clockAngle(a, b); }

}  // namespace vantry::parchment
