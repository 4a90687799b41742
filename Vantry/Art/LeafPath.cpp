/*
 * Lays out three points from a base along a screen angle and joins them into a closed two-sided
 * outline.
 */
#include "LeafPath.h"

#include <cmath>
#include <numbers>

namespace vantry {

ui::Path leafPath(double x, double y, double angle, double length, double width) {
  const auto along = [&](double a, double d) { return QPointF(d * std::sin(a), -d * std::cos(a)); };
  const QPointF base(x, y);
  const QPointF tip = base + along(angle, length);
  const QPointF mid = base + along(angle, 0.45 * length);
  const double side = width * length;
  ui::Path p;
  p.move(base);
  // A quadratic curve reaches half its control point's offset, so the leaf is width * length
  // across at its widest.
  p.addQuadCurve(tip, mid + along(angle - std::numbers::pi / 2, side));
  p.addQuadCurve(base, mid + along(angle + std::numbers::pi / 2, side));
  p.closeSubpath();
  return p;
}

}  // namespace vantry
