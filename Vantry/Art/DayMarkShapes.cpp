/*
 * Supplies one shared set of colours and builds small closed outlines from ellipses and quadratic
 * curves, each scaled by a single length.
 */
#include "DayMarkShapes.h"

#include "Art/HabitWedgeFill.h"
#include "Art/SceneKit/ArtMath.h"
#include "Kit/ColorHex.h"

#include <cmath>

namespace vantry {

const DayMarkPalette &dayMarkPalette() {
  // Values are matched to the struct's fields by position, so both orders must change together.
  static const DayMarkPalette p{colorFromHex(u"#A9A290"), colorFromHex(u"#6F6A58"), colorFromHex(u"#4A5540"),
                                colorFromHex(u"#5D7A4F"), colorFromHex(u"#7A9A64"), colorFromHex(u"#F5C542"),
                                colorFromHex(u"#F0D56A"), offRedColor()};
  return p;
}

ui::Path markDot(QPointF c, double r) { return ui::Path::ellipse(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)); }

ui::Path markPetal(QPointF c, double R, double a) {
  const QPointF d = art::clockPoint({0, 0}, 1, a);
  const QPointF q(-d.y(), d.x());  // a quarter turn clockwise
  const QPointF base = c + 0.08 * R * d, tip = c + R * d, m = c + 0.52 * R * d;
  ui::Path p;
  p.move(base);
  // A quadratic curve reaches half its control point's offset: with R = 10 the controls lie 4.2
  // off the axis and the petal extends 2.1 to each side.
  p.addQuadCurve(tip, m + 0.42 * R * q);
  p.addQuadCurve(base, m - 0.42 * R * q);
  p.closeSubpath();
  return p;
}

ui::Path markLeaf(QPointF b, double u, double side) {
  ui::Path p;
  p.move(b);
  p.addQuadCurve({b.x() + side * 1.6 * u, b.y() - 0.2 * u}, {b.x() + side * 0.7 * u, b.y() - u});
  p.addQuadCurve(b, {b.x() + side * 0.7 * u, b.y() + 0.35 * u});
  p.closeSubpath();
  return p;
}

}  // namespace vantry
