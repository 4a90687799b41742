/*
 * Paints small habit drawings as vector paths whose filled part follows a fraction f. Most
 * drawings split f into four steps through stepLevel and treat a step as begun once reached
 * agrees; the sleep blanket instead grows directly with f, and the tech use shield moves in
 * quarters. Each drawing puts down its outlines, then the tinted progress, and returns early while
 * f is below 0.98, so what follows that return is the done mark. No progress is remembered between
 * calls: f alone decides the stage. objectDrawingForHabit picks the drawing for a habit id.
 */
#include "IconPageObjects.h"

#include "Art/ObjectArt.h"
#include "Art/SceneKit/BloomPetal.h"
#include "Art/SceneKit/PaperPalette.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vantry::icon_pages {

// Initialised on the first call rather than at program start, so it does not depend on the order
// in which other globals are constructed. The returned reference stays valid until the program
// exits.
const ui::Color &objectOutlineInk() {
  static const ui::Color c = inkAtOpacity(0.45);
  return c;
}

const ui::Color &objectPendingInk() {
  static const ui::Color c = inkAtOpacity(0.2);
  return c;
}

// At f = 0.6, 4f is 2.4, so steps 0 to 3 give 1, 1, 0.4 and 0: a step starts only when the one
// before it is full. Fractions below 0 or above 1 clamp to all empty or all full. Because 0.0 is
// the first argument of std::max, a NaN f yields 0.
double stepLevel(double f, int k) { return std::min(1.0, std::max(0.0, 4 * f - k)); }

// Named rather than anonymous: the Art sources are built as unity files.
namespace icon_page_objects_detail {

// Opacities are scaled by the level, so a step just above 0 would be almost invisible; until this
// passes, drawings keep the pending look. Step k passes once f exceeds k / 4 + 0.005, so step 2
// begins just after 0.505.
bool reached(double level) { return level > 0.02; }

using Unit = ObjectUnit;

ui::StrokeStyle pen(double width, ui::LineCap cap = ui::LineCap::butt, ui::LineJoin join = ui::LineJoin::miter,
                    std::vector<double> dash = {}) {
  return {.lineWidth = width, .cap = cap, .join = join, .dash = std::move(dash)};
}

ui::StrokeStyle roundPen(double width) { return pen(width, ui::LineCap::round); }

// The stroke must come second: half of its width lies inside the path, and the fill would paint
// over that half.
void fillThenStroke(ui::GraphicsContext &g, const ui::Path &p, const ui::Color &fill, const ui::Color &line, double width) {
  g.fill(p, fill);
  g.stroke(p, line, width);
}

// In units of s, with y growing downward: t = 0 is the lower left end (-0.72, 0.85) and t = 1 the
// upper end near (0.37, -0.85). The sine bends the trail sideways only; y falls evenly, so the
// walk climbs throughout.
QPointF trailPoint(double t) { return {-0.72 + 1.3 * t + 0.22 * std::sin(1.6 * std::numbers::pi * t), 0.85 - 1.7 * t}; }

}  // namespace icon_page_objects_detail

using namespace icon_page_objects_detail;

void drawWalkObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint) {
  ui::Path trail;
  for (int i = 0; i <= 16; ++i) {
    const QPointF p = trailPoint(i / 16.0) * s;
    if (i == 0)
      trail.move(p);
    else
      trail.addLine(p);
  }
  g.stroke(trail, inkAtOpacity(0.13), pen(0.8, ui::LineCap::butt, ui::LineJoin::miter, {1, 4}));
  const Unit u{s};
  for (int k = 0; k < 4; ++k) {
    // The prints stand at t = 0.12, 0.36, 0.60 and 0.84. The point 0.05 further on gives the
    // direction of travel, and the last one, 0.89, is still on the trail.
    const double t = 0.12 + 0.24 * k;
    const QPointF here = trailPoint(t), ahead = trailPoint(t + 0.05);
    // The angle runs from straight up towards the right, hence x before the negated y difference.
    // The foot below is drawn with its toes up, so rotating by this angle points it along the
    // trail.
    double heading = std::atan2(ahead.x() - here.x(), here.y() - ahead.y());
    if (heading < 0) heading += 2 * std::numbers::pi;
    // A quarter turn either way from the heading, so even steps land to the right of the trail and
    // odd ones to the left, each 0.13 units off it.
    const double side = heading + (k % 2 == 0 ? 1 : -1) * std::numbers::pi / 2;
    const QPointF centre = (here + 0.13 * QPointF(std::sin(side), -std::cos(side))) * s;
    // A fresh copy for each foot; moving and rotating g itself would add up from one step to the
    // next and displace the done mark too.
    ui::GraphicsContext c = g;
    c.translateBy(centre.x(), centre.y());
    c.rotate(ui::Angle::ofRadians(heading));
    const ui::Path sole = ui::Path::ellipse(u.rect(-0.085, -0.2, 0.17, 0.27));
    const ui::Path heel = ui::Path::ellipse(u.rect(-0.055, 0.1, 0.11, 0.12));
    const double level = stepLevel(f, k);
    if (reached(level)) {
      c.fill(sole, tint.opacity(0.75 * level));
      c.fill(heel, tint.opacity(0.65 * level));
    } else {
      c.stroke(sole, objectPendingInk(), 0.8);
      c.stroke(heel, objectPendingInk(), 0.8);
    }
  }
  if (f < 0.98) return;
  const QPointF end = trailPoint(1) * s;
  g.fill(ui::Path::ellipse(QRectF(end - QPointF(3, 3), QSizeF(6, 6))), PaperPalette::gold().opacity(0.95));
  // Makes each diagonal a unit vector, so the rays run from 5 to 8 points from the centre, leaving
  // 2 points clear around the dot of radius 3. These sizes do not scale with s.
  const double d = 1 / std::sqrt(2.0);
  for (const QPointF ray : {QPointF(d, -d), QPointF(d, d), QPointF(-d, d), QPointF(-d, -d)})
    g.stroke(Unit::segment(end + 5 * ray, end + 8 * ray), PaperPalette::gold().opacity(0.7), 1);
}

void drawSleepObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint) {
  const Unit u{s};
  g.stroke(u.rounded(-1, -0.55, 0.14, 0.92, 0.07), objectOutlineInk(), 1.1);
  fillThenStroke(g, u.rounded(-0.86, 0.02, 1.82, 0.34, 0.1), PaperPalette::paperLight().opacity(0.35), objectOutlineInk(), 1.1);
  g.stroke(u.line(-0.78, 0.36, -0.78, 0.58), objectOutlineInk(), 1.1);
  g.stroke(u.line(0.82, 0.36, 0.82, 0.58), objectOutlineInk(), 1.1);
  fillThenStroke(g, u.rounded(-0.8, -0.16, 0.42, 0.2, 0.09), PaperPalette::paperLight().opacity(0.7), inkAtOpacity(0.3), 0.9);
  if (f > 0.02) {
    // W is the blanket's width and L its left edge; the right edge stays at 0.9. At f = 0.5, W =
    // 0.79 and L = 0.11; at f = 1 the edge reaches -0.68, over the foot of the pillow.
    const double W = 1.58 * f, L = 0.9 - W;
    ui::Path blanket;
    blanket.move(u(L, 0.36));
    blanket.addQuadCurve(u(L + 0.05, -0.06), u(L - 0.06, 0.12));
    blanket.addLine(u(0.9, -0.06));
    blanket.addLine(u(0.9, 0.36));
    blanket.closeSubpath();
    fillThenStroke(g, blanket, tint.opacity(0.6), tint.opacity(0.85), 1);
    for (const double X : {L + W / 3, L + 2 * W / 3}) {
      // Keeps folds off the right edge while the blanket is narrow. The second fold sits at 0.9 -
      // W / 3, so it appears only once W exceeds 0.15, at about f = 0.095.
      if (X >= 0.85) continue;
      ui::Path fold;
      fold.move(u(X, -0.02));
      fold.addQuadCurve(u(X, 0.33) + QPointF(2, 0), u(X, 0.16) - QPointF(2, 0));
      g.stroke(fold, PaperPalette::paperLight().opacity(0.5), 0.8);
    }
  } else {
    g.stroke(u.line(0.55, -0.06, 0.9, -0.06), objectPendingInk(), 0.8);
  }
  if (f < 0.98) return;
  g.fill(ui::Path::ellipse(u.rect(0.55 - 0.14, -0.62 - 0.14, 0.28, 0.28)), PaperPalette::gold().opacity(0.9));
  // Covers part of the gold disc in the backdrop's colour, which leaves a crescent moon; drawn
  // first, it would cut nothing away.
  g.fill(ui::Path::ellipse(u.rect(0.61 - 0.13, -0.66 - 0.13, 0.26, 0.26)), PaperPalette::backdrop());
}

void drawExerciseObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint) {
  const Unit u{s};
  fillThenStroke(g, u.rounded(-1, 0.3, 2, 0.2, 0.1), tint.opacity(0.25 + 0.3 * f), objectOutlineInk(), 1);
  ui::Path upper;
  // The path is left open along y = 0.3, so the stroke draws no line there; the top edge of the
  // sole's outline, drawn earlier, closes the shape to the eye.
  upper.move(u(-0.96, 0.3));
  upper.addLine(u(-0.96, -0.1));
  upper.addQuadCurve(u(-0.3, -0.34), u(-0.85, -0.36));
  upper.addQuadCurve(u(0.96, 0.3), u(0.45, -0.02));
  fillThenStroke(g, upper, tint.opacity(0.1 + 0.12 * f), objectOutlineInk(), 1.1);
  ui::Path seam;
  seam.move(u(-0.96, -0.1));
  seam.addQuadCurve(u(-0.62, 0.02), u(-0.72, -0.1));
  g.stroke(seam, inkAtOpacity(0.28), 0.8);
  const double h = 0.13;
  for (int k = 0; k < 4; ++k) {
    const double cx = -0.18 + 0.26 * k, cy = -0.22 + 0.1 * k;
    const double level = stepLevel(f, k);
    const ui::Color ink = reached(level) ? tint.opacity(0.9 * level) : objectPendingInk();
    g.stroke(u.line(cx - h, cy - h, cx + h, cy + h), ink, roundPen(1.4));
    g.stroke(u.line(cx - h, cy + h, cx + h, cy - h), ink, roundPen(1.4));
  }
  if (f < 0.98) return;
  // These two dashes lie left of the sole's end at -1, so the finished drawing reaches 1.36 units
  // to the left.
  g.stroke(u.line(-1.36, -0.05, -1.12, -0.05), PaperPalette::gold().opacity(0.8), roundPen(1.4));
  g.stroke(u.line(-1.36, 0.11, -1.12, 0.11), PaperPalette::gold().opacity(0.8), roundPen(1.4));
}

void drawTechUseObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint) {
  const Unit u{s};
  g.stroke(u.rounded(-0.48, -0.88, 0.96, 1.76, 0.16), objectOutlineInk(), 1.1);
  g.stroke(u.line(-0.12, -0.72, 0.12, -0.72), inkAtOpacity(0.3), 1);
  ui::GraphicsContext turned = g;
  turned.translateBy(0, 0.02 * s);
  // After the half turn, the top of R is the bottom on the page. The fill below starts at R.top()
  // and so rises from the shield's foot.
  turned.rotate(ui::Angle::ofRadians(std::numbers::pi));
  const QRectF R = u.rect(-0.36, -0.5, 0.72, 1);
  const ui::Path shield = BloomPetalShape(0.8).path(R);
  // At f = 0.6, 2.4 rounds to 2 and q is 0.5. Below 0.125 the shield stays pending, and from 0.875
  // it is full although the check mark still waits for 0.98.
  const double q = std::round(4 * f) / 4;  // halves away from zero
  if (q > 0.01) {
    // The clip goes on a copy of its own; on turned it would also cut off the outer half of the
    // outline stroked afterwards.
    ui::GraphicsContext inside = turned;
    inside.clip(shield);
    inside.fill(ui::Path(QRectF(R.left(), R.top(), R.width(), q * R.height())), tint.opacity(0.55));
    turned.stroke(shield, tint.opacity(0.9), 1.2);
  } else {
    turned.stroke(shield, objectPendingInk(), 1.2);
  }
  if (f < 0.98) return;
  // Drawn through g, not turned, or the check mark would stand upside down.
  ui::Path check;
  check.move(u(-0.14, 0.02));
  check.addLine(u(-0.03, 0.14));
  check.addLine(u(0.17, -0.16));
  g.stroke(check, PaperPalette::paperLight().opacity(0.9), pen(1.8, ui::LineCap::round, ui::LineJoin::round));
}

// The body is already in points, while s scales only the parts placed from its ends: the wood
// reaches 0.24 s past the right end, and the band sits 0.1 s in from the left.
void drawPencil(ui::GraphicsContext &g, const QRectF &body, const ui::Color &tint, double f, double s) {
  fillThenStroke(g, ui::Path::roundedRect(body, 2), tint.opacity(0.25 + 0.25 * f), objectOutlineInk(), 1);
  ui::Path wood;
  wood.move({body.right(), body.top()});
  wood.addLine({body.right() + 0.24 * s, body.center().y()});
  wood.addLine({body.right(), body.bottom()});
  wood.closeSubpath();
  fillThenStroke(g, wood, PaperPalette::paperLight().opacity(0.7), objectOutlineInk(), 1);
  g.fill(ui::Path::ellipse(QRectF(body.right() + 0.18 * s, body.center().y() - 1.5, 3, 3)), inkAtOpacity(0.7));
  g.fill(ui::Path(QRectF(body.left() + 0.1 * s, body.top(), 2.5, body.height())), PaperPalette::gold().opacity(0.6));
}

void drawWritingObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint) {
  const Unit u{s};
  ui::GraphicsContext turned = g;
  turned.translateBy(0.15 * s, -0.3 * s);
  turned.rotate(ui::Angle::ofRadians(-0.55));
  drawPencil(turned, u.rect(-0.75, -0.1, 1.3, 0.2), tint, f, s);
  g.stroke(u.line(-0.95, 0.55, 0.95, 0.55), inkAtOpacity(0.1), pen(0.7, ui::LineCap::butt, ui::LineJoin::miter, {1, 3.5}));
  for (int k = 0; k < 4; ++k) {
    const double p = stepLevel(f, k);
    if (!reached(p)) continue;
    // A full stroke is 0.36 units wide and the next begins 0.47 further on, leaving a gap of 0.11.
    // The strokes rest 1 point above the dotted line, which alone marks the parts not yet written.
    const double x0 = (-0.9 + 0.47 * k) * s, y0 = 0.55 * s - 1, w = 0.36 * p * s;
    ui::Path hand;
    hand.move({x0, y0});
    // The end point comes first, then the two control points. Their heights do not depend on p, so
    // a partial stroke is a narrower wave, not a flatter one.
    hand.addCurve({x0 + w, y0}, {x0 + 0.3 * w, 0.41 * s}, {x0 + 0.7 * w, 0.65 * s});
    g.stroke(hand, tint.opacity(0.85 * p), roundPen(1.3));
  }
  if (f < 0.98) return;
  g.fill(ui::Path::ellipse(QRectF(0.88 * s, 0.55 * s - 2.5, 3.5, 3.5)), PaperPalette::gold().opacity(0.9));
}

void drawReadingObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint) {
  const Unit u{s};
  for (const double side : {-1.0, 1.0}) {
    ui::Path page;
    page.move(u(0, -0.42));
    page.addQuadCurve(u(0.95 * side, -0.28), u(0.45 * side, -0.52));
    page.addLine(u(0.95 * side, 0.42));
    page.addQuadCurve(u(0, 0.56), u(0.45 * side, 0.52));
    page.closeSubpath();
    fillThenStroke(g, page, PaperPalette::paperLight().opacity(0.3), objectOutlineInk(), 1.1);
  }
  g.stroke(u.line(0, -0.42, 0, 0.56), inkAtOpacity(0.35), 0.9);
  for (int k = 0; k < 4; ++k) {
    // Steps 0 and 1 are the upper and lower lines of the left page, 2 and 3 those of the right, so
    // the left page fills first. At f = 0.6 the upper right line is 0.64 × 0.4 = 0.256 units long.
    const double x0 = k < 2 ? -0.78 : 0.14, y = k % 2 == 0 ? -0.12 : 0.14;
    const double level = stepLevel(f, k);
    if (reached(level))
      g.stroke(u.line(x0, y, x0 + 0.64 * level, y), tint.opacity(0.8 * level), roundPen(1.6));
    else
      g.stroke(u.line(x0, y, x0 + 0.64, y), objectPendingInk(), pen(0.8, ui::LineCap::round, ui::LineJoin::miter, {1, 3}));
  }
  if (f < 0.98) return;
  ui::Path ribbon;
  ribbon.move(u(0, 0.56));
  ribbon.addLine(u(0.06, 0.82));
  ribbon.addLine(u(-0.06, 0.74));
  g.stroke(ribbon, PaperPalette::gold().opacity(0.9), pen(1.6, ui::LineCap::round, ui::LineJoin::round));
}

void drawBrushTeethObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint) {
  const Unit u{s};
  ui::GraphicsContext c = g;
  c.translateBy(0, 0.1 * s);
  c.rotate(ui::Angle::ofRadians(-0.12));
  fillThenStroke(c, u.rounded(-1, -0.02, 1.28, 0.17, 0.085), tint.opacity(0.3), objectOutlineInk(), 1);
  fillThenStroke(c, u.rounded(0.26, -0.01, 0.72, 0.14, 0.07), PaperPalette::paperLight().opacity(0.5), objectOutlineInk(), 1);
  for (int k = 0; k < 4; ++k) {
    const double x = 0.36 + 0.17 * k;
    const double level = stepLevel(f, k);
    const ui::Color ink = reached(level) ? tint.opacity(0.85 * level) : objectPendingInk();
    for (const double bristle : {x - 0.045, x, x + 0.045}) c.stroke(u.line(bristle, -0.02, bristle, -0.22), ink, roundPen(1.1));
    // Foam comes later than the tinted bristles: the first tuft colours just after f = 0.005 but
    // foams only after 0.075.
    if (level > 0.3) {
      const ui::Color foam = PaperPalette::paperLight().opacity(0.75 * level);
      c.fill(ui::Path::ellipse(u.rect(x - 0.095, -0.355, 0.11, 0.11)), foam);
      c.fill(ui::Path::ellipse(u.rect(x - 0.045, -0.445, 0.15, 0.15)), foam);
    }
  }
  if (f < 0.98) return;
  // The sparkle goes through the tilted copy, so it keeps its place relative to the brush head.
  const QPointF centre = u(0.95, -0.48);
  c.stroke(Unit::segment(centre - QPointF(0, 4.5), centre + QPointF(0, 4.5)), PaperPalette::gold().opacity(0.85), 1.1);
  c.stroke(Unit::segment(centre + QPointF(4.5, 0), centre - QPointF(4.5, 0)), PaperPalette::gold().opacity(0.85), 1.1);
}

void drawMindfulnessObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint) {
  const Unit u{s};
  ui::Path water;
  water.move(u(-0.85, 0.6));
  water.addQuadCurve(u(0.85, 0.6), u(0, 0.66));
  g.stroke(water, inkAtOpacity(0.18), 0.8);
  ui::Path deeper;
  deeper.move(u(-0.6, 0.74));
  deeper.addQuadCurve(u(0.6, 0.74), u(0, 0.8));
  g.stroke(deeper, inkAtOpacity(0.18), 0.8);
  const BloomPetalShape petal(0.75);
  ui::GraphicsContext centre = g;
  centre.translateBy(0, 0.42 * s);
  const ui::Path middle = petal.path(u.rect(-0.17, -0.78, 0.34, 1.1));
  centre.fill(middle, tint.opacity(0.18 + 0.4 * f));
  centre.stroke(middle, f > 0.01 ? tint.opacity(0.85) : objectOutlineInk(), 1);
  // Inner pair first, then the outer pair, alternating sides, so the flower opens from the middle
  // outwards.
  const double angles[] = {0.5, -0.5, 0.95, -0.95};
  for (int k = 0; k < 4; ++k) {
    const double level = stepLevel(f, k);
    ui::GraphicsContext side = g;
    side.translateBy(0, 0.42 * s);
    // A closed leaf still leans a quarter of its angle, 0.125 radians for the first, so it shows
    // beside the middle petal. Up to level 0.25 a leaf only gains colour; beyond that it also
    // turns.
    side.rotate(ui::Angle::ofRadians(angles[k] * std::max(level, 0.25)));
    const ui::Path leaf = petal.path(u.rect(-0.15, -0.68, 0.3, 0.9));
    if (reached(level)) {
      fillThenStroke(side, leaf, tint.opacity(0.45 * level), tint.opacity(0.8), 0.9);
    } else {
      side.stroke(leaf, objectPendingInk(), 0.8);
    }
  }
  if (f < 0.98) return;
  g.fill(ui::Path::ellipse(QRectF(-2.8, 0.12 * s, 5.6, 5.6)), PaperPalette::gold().opacity(0.95));
}

ObjectDrawing objectDrawingForHabit(qint64 id) {
  static constexpr ObjectDrawing drawings[] = {drawWalkObject,    drawSleepObject,   drawExerciseObject,
                                               drawTechUseObject, drawWritingObject, drawReadingObject,
                                               drawBrushTeethObject};
  // The bound must equal the table's length, and the table's order is the id order, so a new
  // drawing changes both. Any other id falls back to mindfulness, so the pointer is never null.
  return id >= 0 && id < 7 ? drawings[id] : drawMindfulnessObject;
}

}  // namespace vantry::icon_pages
