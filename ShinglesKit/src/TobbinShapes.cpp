/*
 * Builds each outline from the rectangle it is given, so the shapes scale with the drawing and
 * keep no state. Most of the curves are quadratic, and such a curve passes only halfway towards
 * its control point, which is why some control points lie outside the rectangle.
 */
#include "TobbinShapes.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <algorithm>
#include <numbers>

namespace shingles {

ui::Path TobbinShingleShape::path(const QRectF &r) const {
  const double m = std::min(r.width(), r.height());
  const double w = 0.84 * m, h = 0.76 * m;
  return ui::Path::ellipse(QRectF(r.center().x() - w / 2, r.center().y() - h / 2, w, h));
}

ui::Path TobbinClosedEye::path(const QRectF &r) const {
  ui::Path p;
  p.move({r.left(), r.bottom()});
  // The control point lies a full height above the top edge, so the curve's peak lands exactly on
  // that edge: for a top of 0 and a height of 10, halfway between 10 and -10 is 0.
  p.addQuadCurve({r.right(), r.bottom()}, {r.center().x(), r.top() - r.height()});
  return p;
}

ui::Path TobbinMouth::path(const QRectF &r) const {
  ui::Path p;
  if (smiling) {
    p.move({r.left(), r.top()});
    // The control point uses the bottom coordinate itself, so for a rectangle starting at 0 with
    // height 10 it sits at 15 and the smile reaches down to 7.5.
    p.addQuadCurve({r.right(), r.top()}, {r.center().x(), 1.5 * r.bottom()});
    p.closeSubpath();
  } else {
    p.move({r.left(), r.bottom()});
    p.addQuadCurve({r.right(), r.bottom()}, {r.center().x(), r.top()});
  }
  return p;
}

ui::Path TobbinTear::path(const QRectF &r) const {
  const double w = r.width(), h = r.height(), mx = r.center().x(), top = r.top();
  ui::Path p;
  p.move({mx, top});
  p.addQuadCurve({r.right(), top + 0.7 * h}, {mx + w / 2, top + 0.32 * h});
  // Round the bottom: from the right through the lowest point to the left.
  p.addArc({mx, top + 0.7 * h}, w / 2, ui::Angle::ofRadians(0), ui::Angle::ofRadians(std::numbers::pi), false);
  // Mirrors the first curve back to the tip. The arc between them has radius w / 2 around 0.7 * h,
  // so the drop touches the bottom edge when w is 0.6 * h.
  p.addQuadCurve({mx, top}, {mx - w / 2, top + 0.32 * h});
  p.closeSubpath();
  return p;
}

ui::Path TobbinSparkle::path(const QRectF &r) const {
  // A small k puts the control points near the centre and so pulls the sides inward. With a radius
  // of 10, k is 1.8 and the middle of each side lies 3.4 from the centre on both axes.
  const double rad = std::min(r.width(), r.height()) / 2, k = 0.18 * rad;
  const double cx = r.center().x(), cy = r.center().y();
  ui::Path p;
  p.move({cx, cy - rad});
  p.addQuadCurve({cx + rad, cy}, {cx + k, cy - k});
  p.addQuadCurve({cx, cy + rad}, {cx + k, cy + k});
  p.addQuadCurve({cx - rad, cy}, {cx - k, cy + k});
  p.addQuadCurve({cx, cy - rad}, {cx - k, cy - k});
  p.closeSubpath();
  return p;
}

ui::View TobbinMineralTexture::body() const {
  return ui::ZStack({ui::Rectangle().fill(ui::LinearGradient({ui::Color::clear(), ui::Color::black().opacity(0.16)},
                                                             ui::UnitPoint::center(), ui::UnitPoint::bottom())),
                     ui::Ellipse()
                         .fill(ui::Color::white().opacity(0.16))
                         .frame(0.28 * s, 0.14 * s)
                         .offset(-0.1 * s, -0.16 * s)})
      .frame(s, s)
      .allowsHitTesting(false);
}

}  // namespace shingles
