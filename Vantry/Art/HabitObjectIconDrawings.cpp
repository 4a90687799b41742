// The object icon's eleven drawings. Coordinates are in units s from the
// object's centre; stroke widths are in points and stay the same at any size.
#include "Art/HabitObjectIcon.h"

#include "Art/LeafPath.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Kit/ColorHex.h"

#include <algorithm>
#include <cmath>

namespace vantry {
// Named rather than anonymous: the Art sources are built as unity files.
namespace object_icon_drawing {

using object_icon::isLit;
using object_icon::objectFaintInk;
using object_icon::objectOutlineInk;
using object_icon::outlineColor;
using object_icon::outlineWidth;
using object_icon::partProgress;

// Width and dash lengths are in points, so they must not be multiplied by s.
ui::StrokeStyle pen(double width, ui::LineCap cap = ui::LineCap::butt, ui::LineJoin join = ui::LineJoin::miter,
                    std::vector<double> dash = {}) {
  ui::StrokeStyle s;
  s.lineWidth = width;
  s.cap = cap;
  s.join = join;
  s.dash = std::move(dash);
  return s;
}
ui::StrokeStyle roundPen(double width) { return pen(width, ui::LineCap::round); }

// Points given in units.
struct Units {
  double s;
  QPointF operator()(double x, double y) const { return {x * s, y * s}; }
  QRectF rect(double x, double y, double w, double h) const { return {x * s, y * s, w * s, h * s}; }
};

ui::Path line(QPointF a, QPointF b) {
  ui::Path p;
  p.move(a);
  p.addLine(b);
  return p;
}
// Left open, the path ends at its last point and can be continued with curves, as the toothbrush
// does.
ui::Path polygon(std::initializer_list<QPointF> points, bool closed) {
  ui::Path p;
  bool first = true;
  for (QPointF q : points) {
    first ? p.move(q) : p.addLine(q);
    first = false;
  }
  if (closed) p.closeSubpath();
  return p;
}

// Returns a turned copy, so the caller's context stays upright for whatever is drawn next.
ui::GraphicsContext rotated(const ui::GraphicsContext &g, double radians) {
  ui::GraphicsContext c = g;
  c.rotate(ui::Angle::ofRadians(radians));
  return c;
}

// Fills `area` inside `body` only, in a copy of the context.
void fillClipped(const ui::GraphicsContext &g, const ui::Path &body, const QRectF &area, const ui::Color &color) {
  // The clip stays on this copy; set on the caller's context it would also cut the strokes that
  // follow.
  ui::GraphicsContext c = g;
  c.clip(body);
  c.fill(ui::Path(area), color);
}

}  // namespace object_icon_drawing

void HabitObjectIcon::drawFootprints(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  for (int b = 0; b < 4; ++b) {
    const double p = partProgress(4, f, b);
    // t places the print along the path, from 0.16 to 0.70; side puts alternate prints to the
    // right and left of it.
    const double t = 0.16 + 0.18 * b, side = b % 2 == 0 ? 1.0 : -1.0;
    ui::GraphicsContext c = g;
    c.translateBy((1.12 * t - 0.58 + side * std::sin(0.95) * 0.18) * s,
                  (0.52 - 1.05 * t + side * std::cos(0.95) * 0.18) * s);
    // This is π/2 − 0.95, which points the foot at right angles to the sideways shift above.
    // Change the 0.95 there and this angle has to follow.
    c.rotate(ui::Angle::ofRadians(0.6207963267948966));
    const ui::Path sole = ui::Path::ellipse(u.rect(-0.08, -0.17, 0.16, 0.24));
    const ui::Path heel = ui::Path::ellipse(u.rect(-0.05, 0.08, 0.10, 0.11));
    if (isLit(p)) {
      // Starts above half strength so a print that has just become lit is already visible: at p =
      // 0.4, k is 0.73 and the sole's opacity about 0.62.
      const double k = 0.55 + 0.45 * p;
      c.fill(sole, color.opacity(0.85 * k));
      c.fill(heel, color.opacity(0.75 * k));
      c.stroke(sole, color.opacity(0.95), 1.08);
      c.stroke(heel, color.opacity(0.95), 1.08);
    } else {
      c.stroke(sole, objectOutlineInk(), outlineWidth);
      c.stroke(heel, objectOutlineInk(), outlineWidth);
    }
  }
}

// Plates fill from left to right, a quarter each, so at half the left pair is full and the right
// pair still outlined.
void HabitObjectIcon::drawBarbell(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  // The bar ends at ±0.45, the inner edges of the inner plates (0.54 − 0.18 / 2). Moving or
  // widening those plates means moving these ends too.
  g.stroke(line(u(-0.45, 0), u(0.45, 0)), f > 0.5 ? color.opacity(0.95) : objectOutlineInk(), roundPen(outlineWidth));
  static constexpr double xs[] = {-0.78, -0.54, 0.54, 0.78}, ws[] = {0.12, 0.18, 0.18, 0.12},
                          hs[] = {0.52, 0.88, 0.88, 0.52};
  for (int i = 0; i < 4; ++i) {
    const double p = partProgress(4, f, i);
    const ui::Path plate = ui::Path::roundedRect(u.rect(xs[i] - ws[i] / 2, -hs[i] / 2, ws[i], hs[i]), 0.05 * s);
    if (isLit(p)) {
      g.fill(plate, color.opacity(0.55 + 0.4 * p));
      g.stroke(plate, color.opacity(0.98), outlineWidth);
    } else {
      g.stroke(plate, objectOutlineInk(), outlineWidth);
    }
  }
}

// The pencil is coloured as a whole and gains strength with f, while the script below it grows in
// four steps.
void HabitObjectIcon::drawPencil(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  const bool filled = isLit(f);
  {
    // The block limits the turned context to the pencil; the guide line and the script are drawn
    // upright in g.
    ui::GraphicsContext c = rotated(g, -0.62);
    const ui::Path eraser = ui::Path::roundedRect(u.rect(-0.98, -0.11, 0.20, 0.22), QSizeF(0.099 * s, 0.099 * s));
    if (filled) c.fill(eraser, colorFromHex(u"E88A9A").opacity(0.55 + 0.4 * f));
    c.stroke(eraser, outlineColor(color, f, 0.9), outlineWidth);
    const ui::Path ferrule = ui::Path::roundedRect(u.rect(-0.78, -0.1155, 0.16, 0.231), 1.2);
    if (filled) c.fill(ferrule, colorFromHex(u"C8C0A8").opacity(0.55 + 0.35 * f));
    c.stroke(ferrule, outlineColor(color, f, 0.9), 2.04);
    const ui::Path body = polygon({u(-0.62, -0.11), u(0.42, -0.11), u(0.42, 0.11), u(-0.62, 0.11)}, true);
    if (filled) c.fill(body, color.opacity(0.5 + 0.45 * f));
    c.stroke(body, outlineColor(color, f), outlineWidth);
    const ui::Path wood = polygon({u(0.42, -0.11), u(0.72, -0.045), u(0.72, 0.045), u(0.42, 0.11)}, true);
    if (filled) c.fill(wood, colorFromHex(u"E8D4A8").opacity(0.55 + 0.35 * f));
    c.stroke(wood, outlineColor(color, f, 0.95), outlineWidth);
    // Starts at 0.70, a little inside the wood's end at 0.72, so no gap shows between wood and
    // tip.
    c.fill(ui::Path::ellipse(u.rect(0.70, -0.03825, 0.10, 0.0765)), f > 0.5 ? inkAtOpacity(0.75) : objectOutlineInk());
  }
  g.stroke(line(u(-0.95, 0.72), u(0.95, 0.72)), objectFaintInk().opacity(0.55),
           pen(0.7, ui::LineCap::butt, ui::LineJoin::miter, {1, 3.5}));
  // One point above the guide line at any size, so the script does not lie on the dashes.
  const double y = 0.72 * s - 1;
  for (int k = 0; k < 4; ++k) {
    const double p = partProgress(4, f, k);
    if (!isLit(p)) continue;
    // Strokes start 0.47 apart and grow to 0.36, which leaves a gap of 0.11 between full ones. At
    // f = 0.6 the third starts at 0.04 and is 0.144 long.
    const double x = -0.9 + 0.47 * k, c = 0.36 * p;
    ui::Path script;
    script.move({x * s, y});
    // One control point lies above the line and one below, giving a wave. Their heights are fixed,
    // so a short stroke is steeper than a full one.
    script.addCurve({(x + c) * s, y}, u(x + 0.3 * c, 0.72 - 0.14), u(x + 0.7 * c, 0.72 + 0.1));
    g.stroke(script, color.opacity(0.55 + 0.45 * p), roundPen(1.3));
  }
}

// The cover fills upward from its lower edge at 0.70 while lines of text appear and a ribbon grows
// out below.
void HabitObjectIcon::drawBook(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  const ui::Path cover = ui::Path::roundedRect(u.rect(-0.54, -0.85, 1.08, 1.55), QSizeF(0.08 * s, 0.08 * s));
  // At f = 0.6 the fill is 0.93 high and its top lies at −0.23. The clip keeps it inside the
  // rounded corners.
  if (isLit(f)) fillClipped(g, cover, u.rect(-0.54, 0.70 - 1.55 * f, 1.08, 1.55 * f), color.opacity(0.4 + 0.5 * f));
  g.stroke(cover, outlineColor(color, f), outlineWidth);
  g.stroke(line(u(-0.36, -0.78), u(-0.36, 0.62)), objectOutlineInk(), 1.1);
  for (int k = 0; k < 3; ++k) {
    // Three lines are timed in quarters, so the last one is complete at f = 0.75 and the final
    // quarter shows in the cover and ribbon alone.
    const double p = partProgress(4, f, k), y = -0.35 + 0.28 * k;
    if (isLit(p))
      g.stroke(line(u(-0.22, y), u(-0.22 + 0.6 * p, y)), color.opacity(0.55 + 0.4 * p), roundPen(1.2));
    else
      g.stroke(line(u(-0.22, y), u(0.38, y)), objectFaintInk(), pen(1.2, ui::LineCap::round, ui::LineJoin::miter, {2, 3}));
  }
  if (f > 0.15) {
    // Rescales 0.15 to 1 onto 0 to 1, so the ribbon grows from nothing instead of popping in. At f
    // = 0.575, k is 0.5 and the longer tail reaches 0.875.
    const double k = std::min((f - 0.15) / 0.85, 1.0);
    g.stroke(polygon({u(0.12, 0.70), u(0.22, 0.70 + 0.35 * k), u(0.02, 0.70 + 0.28 * k)}, false),
             color.opacity(0.7 + 0.28 * k), pen(1.8, ui::LineCap::round, ui::LineJoin::round));
  }
}

// The blanket is drawn from the foot end on the right towards the pillow as f rises; frame and
// pillow are there from the start.
void HabitObjectIcon::drawBed(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  g.stroke(ui::Path::roundedRect(u.rect(-0.92, -0.02, 1.84, 0.44), 0.1 * s), objectOutlineInk(), outlineWidth);
  // Rests 1.5 points above the frame's top edge at −0.02 s, a gap in points that keeps the two
  // outlines apart at small sizes.
  const ui::Path pillow = ui::Path::roundedRect(QRectF(-0.92 * s, -0.26 * s - 1.5, 0.62 * s, 0.24 * s), 0.08 * s);
  if (isLit(f)) g.fill(pillow, color.opacity(0.35 + 0.5 * f));
  g.stroke(pillow, outlineColor(color, f), outlineWidth);
  if (!isLit(f)) return;
  // Left edge of the blanket: 0.155 at f = 0.5. It stops at −0.18 from about f = 0.73, short of
  // the pillow's right edge at −0.30; after that only the colour deepens.
  const double head = std::max(0.88 - 1.45 * f, -0.18);
  ui::Path blanket;
  blanket.move(u(head, 0.42));
  blanket.addQuadCurve(u(head + 0.04, 0.03), u(head - 0.04, 0.178));
  blanket.addLine(u(0.88, 0.03));
  blanket.addLine(u(0.88, 0.42));
  blanket.closeSubpath();
  g.fill(blanket, color.opacity(0.5 + 0.42 * f));
  g.stroke(blanket, color.opacity(0.95), outlineWidth);
  const double w = 0.88 - head;
  for (int j = 1; j <= 2; ++j) {
    const double x = head + j * w / 3;
    // Folds sit at thirds of the blanket, and one too near its right edge is left out. At f = 0.1
    // the first, at 0.783, is drawn and the second, at 0.832, is not.
    if (!(x < 0.82)) continue;
    ui::Path fold;
    fold.move(u(x, 0.05));
    fold.addQuadCurve({x * s + 2, 0.40 * s}, {x * s - 2, 0.20 * s});
    g.stroke(fold, color.opacity(0.4), 0.8);
  }
}

// The brush body takes its colour as a whole, while the four tufts light up in turn from the
// handle side.
void HabitObjectIcon::drawToothbrush(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  ui::GraphicsContext c = rotated(g, -0.78);
  // Left open so that the curves at both ends join the same outline before it is closed.
  ui::Path brush = polygon({u(-0.94, 0.055), u(0.12, 0.055), u(0.18, 0.1), u(0.82, 0.1)}, false);
  brush.addQuadCurve(u(0.82, -0.1), u(0.98, 0));
  brush.addLines({u(0.18, -0.1), u(0.12, -0.055), u(-0.94, -0.055)});
  brush.addQuadCurve(u(-0.94, 0.055), u(-1.08, 0));
  brush.closeSubpath();
  if (isLit(f)) c.fill(brush, color.opacity(0.35 + 0.5 * f));
  c.stroke(brush, outlineColor(color, f), outlineWidth);
  for (int j = 0; j < 4; ++j) {
    const double x = 0.34 + 0.16 * j, p = partProgress(4, f, j);
    const ui::Color bristle = isLit(p) ? color.opacity(0.55 + 0.45 * p) : objectOutlineInk();
    // Bristles start at −0.09, just inside the head's edge at −0.1, so they look attached.
    for (double dx : {-0.045, 0.0, 0.045}) c.stroke(line(u(x + dx, -0.09), u(x + dx, -0.32)), bristle, roundPen(1.1));
    // Foam waits until its tuft is 0.3 done, for the first tuft past f = 0.075, and begins faint
    // at about 0.21 opacity. The rectangles are written as centre minus radius.
    if (p > 0.3) {
      const ui::Color foam = color.opacity(0.7 * p);
      c.stroke(ui::Path::ellipse(u.rect(x - 0.04 - 0.055, -0.38 - 0.055, 0.11, 0.11)), foam, 1);
      c.stroke(ui::Path::ellipse(u.rect(x + 0.03 - 0.075, -0.45 - 0.075, 0.15, 0.15)), foam, 1);
    }
  }
}

void HabitObjectIcon::drawPhone(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  const ui::Path body = ui::Path::roundedRect(u.rect(-0.48, -0.9, 0.96, 1.8), 0.2 * s);
  g.stroke(body, outlineColor(color, f), outlineWidth);
  const ui::Path slot = line(u(-0.14, -0.74), u(0.14, -0.74));
  g.stroke(slot, objectOutlineInk(), roundPen(1.6));
  // The screen fills in quarter steps: 0.6 gives 0.5 and 0.7 gives 0.75. The first step comes at
  // 0.125 and the full screen at 0.875, so an eased change moves in jumps here.
  const double q = std::round(4 * f) / 4;
  if (!(q > 0.01)) return;
  ui::GraphicsContext c = g;
  c.clip(body);
  c.fill(ui::Path(u.rect(-0.48, 0.9 - 1.8 * q, 0.96, 1.8 * q)), color.opacity(0.45 + 0.45 * q));
  // Drawn again because the fill may have covered the ink one.
  c.stroke(slot, color.opacity(0.95), roundPen(1.6));
}

// Up to three leaves grow from one base point, each over a third of the fraction.
void HabitObjectIcon::drawSprout(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  ui::Path ground;
  ground.move(u(-0.75, 0.62));
  ground.addQuadCurve(u(0.75, 0.62), u(0, 0.72));
  g.stroke(ground, objectFaintInk(), 0.9);
  const double base = 0.45 * s;
  // Below this a single outlined leaf stands in. At 0.04 the first leaf already has p1 = 0.12 and
  // is lit, so the ground is never left bare.
  if (f < 0.04) {
    g.stroke(leafPath(0, base, 0, 0.95 * s, 0.28), objectOutlineInk(), outlineWidth);
    return;
  }
  struct Leaf {
    double p, angle, length;
  };
  const double p1 = std::clamp(3 * f, 0.0, 1.0), p2 = std::clamp(3 * f - 1, 0.0, 1.0),
               p3 = std::clamp(3 * f - 2, 0.0, 1.0);
  // The outer leaves spread to opposite sides as they grow, and the upright one comes last, on
  // top. At f = 0.5 the first is at −0.62 and length 1, the second at 0.37 and length 0.85, the
  // third unlit.
  const Leaf leaves[] = {{p1, -0.12 - 0.5 * p1, 0.7 + 0.3 * p1},
                         {p2, 0.12 + 0.5 * p2, 0.7 + 0.3 * p2},
                         {p3, 0, 0.85 + 0.4 * p3}};
  for (const Leaf &l : leaves) {
    if (!isLit(l.p)) continue;
    const ui::Path leaf = leafPath(0, base, l.angle, l.length * s, 0.22 + 0.05 * l.p);
    g.fill(leaf, color.opacity(0.45 + 0.45 * l.p));
    g.stroke(leaf, color.opacity(0.95), outlineWidth);
  }
}

void HabitObjectIcon::drawGlass(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  // Open at the rim, so the outline has no lid; a closed copy serves as the clip for the water.
  ui::Path glass;
  glass.move(u(-0.52, -0.8));
  glass.addLine(u(-0.38, 0.7));
  glass.addQuadCurve(u(-0.28, 0.8), u(-0.38, 0.8));
  glass.addLine(u(0.28, 0.8));
  glass.addQuadCurve(u(0.38, 0.7), u(0.38, 0.8));
  glass.addLine(u(0.52, -0.8));
  const double w = f >= 1 ? 1.0 : f;
  if (w > 0.01) {
    ui::Path closed = glass;
    closed.closeSubpath();
    ui::GraphicsContext c = g;
    c.clip(closed);
    // The level rises from the base at 0.8 to the rim at −0.8, so half full puts it at 0. The
    // rectangle is as wide as the rim, and the clip trims it to the slanted sides.
    const double top = 0.8 - 1.6 * w;
    c.fill(ui::Path(u.rect(-0.52, top, 1.04, 1.6 * w)), color.opacity(0.42 + 0.42 * w));
    c.stroke(line(u(-0.52, top), u(0.52, top)), color.opacity(0.95), roundPen(1.6));
  }
  // Stroked last so that the water does not cover the inner half of the line.
  g.stroke(glass, outlineColor(color, f), pen(outlineWidth, ui::LineCap::round, ui::LineJoin::round));
}

void HabitObjectIcon::drawCapsule(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const Units u{s};
  ui::GraphicsContext c = rotated(g, -0.6108652381980153);
  // The corner radius is half the width, which makes both ends round.
  const ui::Path capsule = ui::Path::roundedRect(u.rect(-0.38, -0.88, 0.76, 1.76), 0.38 * s);
  // Only the half beyond the seam fills, from the seam outwards: at f = 0.5 it covers 0.44 of
  // 0.88. The rectangle turns with the capsule, so its edge stays parallel to the seam. The other
  // half stays empty even when complete.
  if (f > 0.01) fillClipped(c, capsule, u.rect(-0.38, 0, 0.76, 0.88 * std::min(f, 1.0)), color.opacity(0.45 + 0.45 * f));
  c.stroke(line(u(-0.38, 0), u(0.38, 0)), outlineColor(color, f), roundPen(1.6));
  c.stroke(capsule, outlineColor(color, f), pen(outlineWidth, ui::LineCap::butt, ui::LineJoin::round));
}

void HabitObjectIcon::drawLeaf(ui::GraphicsContext &g, const ui::Color &color, double s, double f) {
  using namespace object_icon_drawing;
  const ui::Path leaf = leafPath(0, 0.95 * s, 0.18, 1.8 * s, 0.32);
  if (isLit(f)) {
    // The fill is measured on the path's own box, so it still reaches base and tip if the leaf's
    // shape or tilt changes. Its level is horizontal although the leaf leans.
    const QRectF box = leaf.boundingRect();
    const double h = box.height() * f;
    fillClipped(g, leaf, QRectF(box.x(), box.bottom() - h, box.width(), h), color.opacity(0.45 + 0.45 * f));
  }
  g.stroke(leaf, outlineColor(color, f), outlineWidth);
}

}  // namespace vantry
