/*
 * Draws eight kinds of habit object in four variants each, as shapes and lines placed in multiples
 * of a size s around the origin. drawPackObject() picks the function for a kind, and that function
 * hands its paths one by one to a PackPen. The pen either paints them into the context or, when
 * its into pointer is set, collects them there and leaves the context alone. packObjectPaths()
 * uses the collecting pen to get the same drawing as plain paths and keeps the result for later
 * calls. The order of the pen calls matters, since a filled shape covers what was painted before
 * it.
 */
#include "PackArt.h"

#include "LeafPath.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Environment.h"

#include <map>
#include <tuple>

namespace vantry {

namespace pack_art_detail {

// A point, rectangle or path given in multiples of s.
struct Scaled {
  double s;
  QPointF p(double x, double y) const { return {x * s, y * s}; }
  QRectF r(double x, double y, double w, double h) const { return {x * s, y * s, w * s, h * s}; }
  ui::Path ellipse(double x, double y, double w, double h) const { return ui::Path::ellipse(r(x, y, w, h)); }
  ui::Path rect(double x, double y, double w, double h) const { return ui::Path(r(x, y, w, h)); }
  // The corner radius c is a multiple of s like the other values, so corners keep their
  // proportions at any size.
  ui::Path rounded(double x, double y, double w, double h, double c) const {
    return ui::Path::roundedRect(r(x, y, w, h), c * s, ui::RoundedCornerStyle::continuous);
  }
  // Straight segments through the points, optionally closed.
  ui::Path poly(std::initializer_list<QPointF> points, bool close) const {
    // The points are given unscaled and multiplied by s here; passing points that went through p()
    // would scale them twice. An empty list gives an empty path.
    ui::Path path;
    bool first = true;
    for (QPointF q : points) {
      if (first) path.move(q * s);
      else path.addLine(q * s);
      first = false;
    }
    if (close) path.closeSubpath();
    return path;
  }
  ui::Path arc(double cx, double cy, double radius, double from, double to, bool clockwise) const {
    ui::Path path;
    path.addArc(p(cx, cy), radius * s, ui::Angle::degrees(from), ui::Angle::degrees(to), clockwise);
    return path;
  }
};

// Everything outside 0 to 2 becomes 3, which the switches handle in their default branch. The
// cache key in packObjectPaths() uses the same rule, so variants 3, 9 and -1 share one entry.
int variantOf(int v) { return v >= 0 && v <= 2 ? v : 3; }

const ui::StrokeStyle strokeOf(const PackPen &pen) {
  return {pen.lineWidth, ui::LineCap::round, ui::LineJoin::round, 10, pen.dash, 0};
}

}  // namespace pack_art_detail

using namespace pack_art_detail;

void PackPen::drawShape(const ui::Path &path, ui::GraphicsContext &g) const {
  // A collecting pen ignores colour, fill and width, and the context is not touched. Shapes and
  // lines go to separate paths, so their order relative to each other is not kept.
  if (into) {
    into->shapes.addPath(path);
    return;
  }
  // The fill goes first; otherwise it would hide the inner half of the outline.
  if (fill) g.fill(path, *fill);
  g.stroke(path, color, strokeOf(*this));
}

// Never fills, even when the path is closed. The drawings use this for closed forms that should
// stay clear, such as the pillow and the typewriter keys.
void PackPen::drawLine(const ui::Path &path, ui::GraphicsContext &g) const {
  if (into) {
    into->lines.addPath(path);
    return;
  }
  g.stroke(path, color, strokeOf(*this));
}

void drawWalkObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s) {
  const Scaled k{s};
  switch (variantOf(variant)) {
    case 0: {
      ui::Path boot;
      boot.move(k.p(-0.5, -0.9));
      boot.addLine(k.p(0.08, -0.9));
      boot.addLine(k.p(0.08, -0.1));
      // The end point comes first and the control point second, here and in the other curve calls;
      // addCurve() takes the end and then two controls. Swapping them changes the shape without
      // any error.
      boot.addQuadCurve(k.p(0.92, 0.26), k.p(0.58, -0.04));
      boot.addLine(k.p(0.92, 0.46));
      boot.addLine(k.p(-0.5, 0.46));
      boot.closeSubpath();
      pen.drawShape(boot, g);
      ui::Path laces = k.poly({{-0.38, -0.62}, {-0.02, -0.62}}, false);
      laces.addPath(k.poly({{-0.38, -0.38}, {-0.02, -0.38}}, false));
      pen.drawLine(laces, g);
      break;
    }
    case 1:
      // Two prints, one lower left and one upper right. The sole ends 0.18 below P and the heel
      // starts at 0.26, which leaves a gap of 0.08 s between them.
      for (const QPointF P : {QPointF(-0.42, 0.3), QPointF(0.42, -0.35)}) {
        const double d = P.x() < 0 ? -1.2 : 1.2;  // a fixed sideways shift in points
        pen.drawShape(ui::Path::ellipse({(P.x() - 0.22) * s + d, (P.y() - 0.42) * s, 0.44 * s, 0.6 * s}), g);
        pen.drawShape(k.ellipse(P.x() - 0.14, P.y() + 0.26, 0.28, 0.26), g);
      }
      break;
    case 2:
      // The post goes first, so a filling pen hides the part behind the board. It reaches -0.85
      // and shows a little above the board's top at -0.8.
      pen.drawLine(k.poly({{0, 0.95}, {0, -0.85}}, false), g);
      pen.drawShape(k.poly({{-0.55, -0.8}, {0.45, -0.8}, {0.75, -0.58}, {0.45, -0.36}, {-0.55, -0.36}}, true), g);
      pen.drawLine(k.poly({{-0.55, 0.95}, {0.55, 0.95}}, false), g);
      break;
    default: {
      ui::Path trail;
      // The trail starts in the centre of the small dot at (-0.85, 0.85) and ends at the foot of
      // the flagpole at (0.55, -0.55). Moving either end means moving the dot or the pole too.
      trail.move(k.p(-0.85, 0.85));
      trail.addCurve(k.p(0.55, -0.55), k.p(0.6, 0.5), k.p(-0.75, -0.35));
      pen.drawLine(trail, g);
      pen.drawShape(k.ellipse(-0.93, 0.77, 0.16, 0.16), g);
      pen.drawLine(k.poly({{0.55, -0.55}, {0.55, -0.95}}, false), g);
      pen.drawShape(k.poly({{0.55, -0.95}, {0.88, -0.84}, {0.55, -0.73}}, true), g);
    }
  }
}

void drawSleepObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s) {
  const Scaled k{s};
  switch (variantOf(variant)) {
    case 0:
      pen.drawShape(k.rounded(-1, -0.58, 0.16, 0.96, 0.08), g);
      pen.drawShape(k.rounded(-0.84, 0.02, 1.8, 0.34, 0.1), g);
      pen.drawLine(k.rounded(-0.76, -0.18, 0.4, 0.2, 0.09), g);
      break;
    case 1: {
      ui::Path crescent;
      // The outer arc goes from -50 to 130 degrees, and the inner one comes back from 130 to -50
      // with the flag reversed. Together they trace one outline; with the same direction twice the
      // inner arc would sweep the other side of its circle.
      crescent.addArc(k.p(0, 0), 0.62 * s, ui::Angle::degrees(-50), ui::Angle::degrees(130), false);
      crescent.addArc(k.p(0.28, -0.28), 0.46 * s, ui::Angle::degrees(130), ui::Angle::degrees(-50), true);
      crescent.closeSubpath();
      pen.drawShape(crescent, g);
      pen.drawShape(k.ellipse(0.5, -0.65, 0.1, 0.1), g);
      pen.drawShape(k.ellipse(0.71, -0.19, 0.08, 0.08), g);
      break;
    }
    case 2: {
      ui::Path mask;
      // Four curves, each starting where the last ended, bring the outline back to its first
      // point. The curve does not reach its control points: a control at 1.02 bulges the side to
      // 0.96.
      mask.move(k.p(-0.9, -0.35));
      mask.addQuadCurve(k.p(0.9, -0.35), k.p(0, -0.62));
      mask.addQuadCurve(k.p(0.9, 0.35), k.p(1.02, 0));
      mask.addQuadCurve(k.p(-0.9, 0.35), k.p(0, 0.62));
      mask.addQuadCurve(k.p(-0.9, -0.35), k.p(-1.02, 0));
      mask.closeSubpath();
      pen.drawShape(mask, g);
      ui::Path eye;
      eye.move(k.p(-0.45, 0));
      eye.addQuadCurve(k.p(0.45, 0), k.p(0, 0.12));
      pen.drawLine(eye, g);
      break;
    }
    default: {
      ui::Path frame = k.poly({{-0.8, 0.5}, {-0.8, -0.85}}, false);
      frame.addPath(k.poly({{0.8, 0.5}, {0.8, -0.85}}, false));
      frame.addPath(k.poly({{-0.8, -0.85}, {0.8, -0.85}}, false));
      pen.drawLine(frame, g);
      pen.drawShape(k.rounded(-0.8, 0, 1.6, 0.38, 0.08), g);
      ui::Path blanket;
      // The fold sags to 0.2 at its middle, halfway between its ends at 0.14 and the control at
      // 0.26, and so stays inside the mattress, which spans 0 to 0.38.
      blanket.move(k.p(-0.8, 0.14));
      blanket.addQuadCurve(k.p(0.8, 0.14), k.p(0, 0.26));
      pen.drawLine(blanket, g);
    }
  }
}

void drawExerciseObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s) {
  const Scaled k{s};
  switch (variantOf(variant)) {
    case 0: {
      ui::Path upper;
      upper.move(k.p(-0.94, 0.28));
      upper.addLine(k.p(-0.94, -0.1));
      upper.addQuadCurve(k.p(-0.28, -0.36), k.p(-0.84, -0.38));
      upper.addQuadCurve(k.p(0.94, 0.28), k.p(0.44, -0.02));
      upper.closeSubpath();
      pen.drawShape(upper, g);
      // The sole starts at 0.28, exactly where the upper closes, and sticks out 0.04 beyond it at
      // both ends.
      pen.drawShape(k.rounded(-0.98, 0.28, 1.96, 0.2, 0.1), g);
      break;
    }
    case 1:
      // The bar ends at 0.45 on either side, within the inner plates that span 0.37 to 0.53.
      // Drawing it first lets filled plates cover its ends.
      pen.drawLine(k.poly({{-0.45, 0}, {0.45, 0}}, false), g);
      pen.drawShape(k.rounded(-0.53, -0.36, 0.16, 0.72, 0.05), g);
      pen.drawShape(k.rounded(-0.7, -0.23, 0.14, 0.46, 0.05), g);
      pen.drawShape(k.rounded(0.37, -0.36, 0.16, 0.72, 0.05), g);
      pen.drawShape(k.rounded(0.56, -0.23, 0.14, 0.46, 0.05), g);
      break;
    case 2:
      // With the flag false the angle grows from 200 through 270, the top, to 340, which is the
      // same as -20. That gives the upper 140 degrees of the handle.
      pen.drawLine(k.arc(0, -0.28, 0.42, 200, -20, false), g);
      pen.drawShape(k.ellipse(-0.58, -0.18, 1.16, 1.1), g);
      break;
    default: {
      pen.drawShape(k.rounded(-0.81, -0.9, 0.18, 0.55, 0.09), g);
      pen.drawShape(k.rounded(0.63, -0.9, 0.18, 0.55, 0.09), g);
      ui::Path rope;
      // The rope starts and ends at the middle of the grips' lower edges: a grip from -0.81 to
      // -0.63 has its middle at -0.72. It hangs down to 0.625, well short of the control points at
      // 0.95.
      rope.move(k.p(-0.72, -0.35));
      rope.addCurve(k.p(0.72, -0.35), k.p(-0.85, 0.95), k.p(0.85, 0.95));
      pen.drawLine(rope, g);
    }
  }
}

void drawTechUseObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s) {
  const Scaled k{s};
  switch (variantOf(variant)) {
    case 0:
      pen.drawShape(k.rounded(-0.5, -0.85, 1, 1.7, 0.16), g);
      pen.drawLine(k.rounded(-0.34, -0.7, 0.34, 0.34, 0.09), g);
      break;
    case 1:
      // leafPath() is called directly and not through k, so its positions and lengths must be
      // multiplied by s here.
      pen.drawShape(leafPath(0, 0.9 * s, 0, 1.75 * s, 0.36), g);
      pen.drawLine(k.poly({{0, 0.75}, {0, -0.55}}, false), g);
      break;
    case 2: {
      pen.drawShape(k.rounded(-0.85, -0.3, 0.55, 0.6, 0.12), g);
      ui::Path prongs = k.poly({{-0.3, -0.14}, {-0.04, -0.14}}, false);
      prongs.addPath(k.poly({{-0.3, 0.14}, {-0.04, 0.14}}, false));
      pen.drawLine(prongs, g);
      ui::Path cable;
      cable.move(k.p(-0.85, 0));
      cable.addCurve(k.p(-0.5, 0.85), k.p(-1.15, 0), k.p(-1.05, 0.8));
      pen.drawLine(cable, g);
      pen.drawLine(k.rounded(0.35, -0.32, 0.55, 0.64, 0.1), g);
      ui::Path holes = k.poly({{0.55, -0.1}, {0.55, 0.1}}, false);
      holes.addPath(k.poly({{0.72, -0.1}, {0.72, 0.1}}, false));
      pen.drawLine(holes, g);
      break;
    }
    default: {
      ui::Path glass;
      glass.move(k.p(-0.55, -0.8));
      glass.addLine(k.p(0.55, -0.8));
      glass.addCurve(k.p(0.55, 0.8), k.p(-0.35, 0), k.p(-0.35, 0));
      glass.addLine(k.p(-0.55, 0.8));
      glass.addCurve(k.p(-0.55, -0.8), k.p(0.35, 0), k.p(0.35, 0));
      glass.closeSubpath();
      // The glass is a closed path but drawn as a line, so a filling pen leaves it clear and fills
      // the heap of sand. The heap rests on the glass's floor at 0.8.
      pen.drawLine(glass, g);
      ui::Path heap;
      heap.move(k.p(-0.3, 0.62));
      heap.addQuadCurve(k.p(0.3, 0.62), k.p(0, 0.4));
      heap.addLine(k.p(0.42, 0.8));
      heap.addLine(k.p(-0.42, 0.8));
      heap.closeSubpath();
      pen.drawShape(heap, g);
    }
  }
}

void drawWritingObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s) {
  const Scaled k{s};
  switch (variantOf(variant)) {
    case 0:
      pen.drawShape(k.rect(-0.9, -0.15, 1.42, 0.3), g);
      pen.drawShape(k.poly({{0.52, -0.15}, {0.95, 0}, {0.52, 0.15}}, true), g);
      break;
    case 1: {
      ui::Path shaft;
      shaft.move(k.p(-0.6, 0.85));
      shaft.addCurve(k.p(0.55, -0.85), k.p(-0.15, 0.2), k.p(0, -0.45));
      pen.drawLine(shaft, g);
      // The five barbs sit at t = 0.25, 0.4, 0.55, 0.7 and 0.85 on a straight line that runs close
      // to the curved shaft; the first starts at (-0.18, 0.135). A change to the shaft's curve
      // needs a matching change to B.
      for (int i = 0; i < 5; ++i) {
        const double t = 0.25 + 0.15 * i;
        const QPointF B(-0.38 + 0.8 * t, 0.42 - 1.14 * t);
        ui::Path barb;
        barb.move(B * s);
        barb.addQuadCurve((B + QPointF(0.36, -0.1)) * s, (B + QPointF(0.2, -0.24)) * s);
        pen.drawLine(barb, g);
      }
      pen.drawShape(k.ellipse(-0.72, 0.86, 0.13, 0.13), g);
      break;
    }
    case 2: {
      pen.drawShape(k.rounded(-0.85, -0.14, 1.28, 0.28, 0.12), g);
      ui::Path nib;
      // The nib begins at 0.43, the right end of the barrel (-0.85 plus 1.28), so the two meet
      // without a gap.
      nib.move(k.p(0.43, -0.12));
      nib.addQuadCurve(k.p(0.95, 0), k.p(0.8, -0.1));
      nib.addQuadCurve(k.p(0.43, 0.12), k.p(0.8, 0.1));
      nib.closeSubpath();
      pen.drawShape(nib, g);
      pen.drawLine(k.poly({{0.68, 0}, {0.95, 0}}, false), g);
      pen.drawLine(k.poly({{-0.72, -0.14}, {-0.52, -0.3}}, false), g);
      break;
    }
    default: {
      pen.drawShape(k.rounded(-0.85, -0.1, 1.7, 0.75, 0.12), g);
      pen.drawShape(k.rect(-0.42, -0.85, 0.84, 0.62), g);
      ui::Path keys;
      for (double x : {-0.5, -0.16, 0.18, 0.52}) keys.addEllipse(k.r(x, 0.16, 0.12, 0.12));
      // The lower row is the upper one shifted right by 0.17, half the spacing of 0.34, which
      // staggers the keys. The last key ends at 0.81, inside the body's edge at 0.85.
      for (double x : {-0.33, 0.01, 0.35, 0.69}) keys.addEllipse(k.r(x, 0.4, 0.12, 0.12));
      pen.drawLine(keys, g);
    }
  }
}

void drawReadingObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s) {
  const Scaled k{s};
  switch (variantOf(variant)) {
    case 0:
      // m mirrors the page: the x values away from the spine are multiplied by it, while those at
      // x = 0 stay. Both pages therefore share the spine edge from -0.4 to 0.54.
      for (double m : {-1.0, 1.0}) {
        ui::Path page;
        page.move(k.p(0, -0.4));
        page.addQuadCurve(k.p(0.92 * m, -0.26), k.p(0.44 * m, -0.52));
        page.addLine(k.p(0.92 * m, 0.4));
        page.addQuadCurve(k.p(0, 0.54), k.p(0.44 * m, 0.5));
        page.closeSubpath();
        pen.drawShape(page, g);
      }
      break;
    case 1:
      pen.drawShape(k.rounded(-0.62, -0.82, 1.24, 1.64, 0.08), g);
      pen.drawLine(k.poly({{-0.42, -0.82}, {-0.42, 0.82}}, false), g);
      pen.drawLine(k.poly({{0.22, 0.82}, {0.3, 1.02}, {0.14, 0.95}}, false), g);
      break;
    case 2:
      // Three books stacked from the bottom up, each 0.36 high and 0.42 above the one below, which
      // leaves gaps of 0.06. They get narrower toward the top.
      pen.drawShape(k.rounded(-0.85, 0.19, 1.7, 0.36, 0.06), g);
      pen.drawShape(k.rounded(-0.75, -0.23, 1.5, 0.36, 0.06), g);
      pen.drawShape(k.rounded(-0.55, -0.65, 1.1, 0.36, 0.06), g);
      break;
    default: {
      pen.drawShape(k.ellipse(-0.88, -0.3, 0.76, 0.66), g);
      pen.drawShape(k.ellipse(0.12, -0.3, 0.76, 0.66), g);
      ui::Path bridge;
      bridge.move(k.p(-0.12, -0.1));
      bridge.addQuadCurve(k.p(0.12, -0.1), k.p(0, -0.25));
      pen.drawLine(bridge, g);
      ui::Path temples = k.poly({{-0.88, -0.12}, {-1, -0.3}}, false);
      temples.addPath(k.poly({{0.88, -0.12}, {1, -0.3}}, false));
      pen.drawLine(temples, g);
    }
  }
}

void drawBrushTeethObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s) {
  const Scaled k{s};
  switch (variantOf(variant)) {
    case 0:
      pen.drawShape(k.rounded(-1, -0.03, 1.34, 0.18, 0.09), g);
      pen.drawShape(k.rounded(0.32, -0.3, 0.62, 0.28, 0.05), g);
      // The head starts at 0.28 and the handle ends at 0.34. Drawn last, a filled head covers that
      // overlap and the handle's end.
      pen.drawShape(k.rounded(0.28, -0.02, 0.7, 0.16, 0.08), g);
      break;
    case 1: {
      pen.drawShape(k.poly({{-0.9, -0.28}, {0.45, -0.36}, {0.45, 0.36}, {-0.9, 0.28}}, true), g);
      pen.drawShape(k.rect(0.45, -0.2, 0.28, 0.4), g);
      pen.drawLine(k.poly({{-0.9, -0.28}, {-0.9, 0.28}}, false), g);
      ui::Path paste;
      paste.move(k.p(-0.55, -0.62));
      paste.addCurve(k.p(0.15, -0.62), k.p(-0.3, -0.85), k.p(-0.1, -0.4));
      pen.drawLine(paste, g);
      break;
    }
    case 2: {
      ui::Path tooth;
      // Seven curves go around the tooth and end at the starting point. The fourth and sixth lead
      // to the two root tips at y = 0.6, and the fifth rises between them to the notch at 0.15.
      tooth.move(k.p(-0.55, -0.25));
      tooth.addQuadCurve(k.p(0, -0.62), k.p(-0.55, -0.62));
      tooth.addQuadCurve(k.p(0.55, -0.25), k.p(0.55, -0.62));
      tooth.addQuadCurve(k.p(0.32, 0.6), k.p(0.6, 0.25));
      tooth.addQuadCurve(k.p(0, 0.15), k.p(0.12, 0.62));
      tooth.addQuadCurve(k.p(-0.32, 0.6), k.p(-0.12, 0.62));
      tooth.addQuadCurve(k.p(-0.55, -0.25), k.p(-0.6, 0.25));
      tooth.closeSubpath();
      pen.drawShape(tooth, g);
      break;
    }
    default:
      // The cup goes first, so the brush handle, which starts inside it at (0.1, 0.1), stays
      // visible over a filled cup. The brush head comes last and covers the handle's upper end.
      pen.drawShape(k.poly({{-0.5, -0.05}, {-0.4, 0.85}, {0.4, 0.85}, {0.5, -0.05}}, true), g);
      pen.drawLine(k.poly({{0.1, 0.1}, {0.32, -0.75}}, false), g);
      pen.drawShape(k.rounded(0.22, -0.95, 0.24, 0.3, 0.05), g);
  }
}

void drawMindfulnessObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s) {
  const Scaled k{s};
  switch (variantOf(variant)) {
    case 0:
      // The same three leaves as in mindfulnessSprigArt(), without its ground line. A change to
      // one should be made in the other if they are to stay alike.
      pen.drawShape(leafPath(0, 0.45 * s, -0.62, s, 0.26), g);
      pen.drawShape(leafPath(0, 0.45 * s, 0.62, s, 0.26), g);
      pen.drawShape(leafPath(0, 0.45 * s, 0, 1.25 * s, 0.26), g);
      break;
    case 1:
      // From -60 to 255 degrees is a sweep of 315, so the ring stays open by 45 degrees near the
      // top.
      pen.drawLine(k.arc(0, 0, 0.78, -60, 255, false), g);
      break;
    case 2: {
      pen.drawShape(k.ellipse(-0.5, 0.62, 1, 0.28), g);
      // The stick's foot at 0.72 lies inside the dish, which spans 0.62 to 0.9. The smoke starts
      // 0.1 above the stick's tip.
      pen.drawLine(k.poly({{0, 0.72}, {0.14, -0.45}}, false), g);
      ui::Path smoke;
      smoke.move(k.p(0.14, -0.55));
      smoke.addCurve(k.p(-0.05, -1), k.p(0.38, -0.7), k.p(-0.25, -0.82));
      pen.drawLine(smoke, g);
      break;
    }
    default: {
      ui::Path bowl;
      bowl.move(k.p(-0.8, -0.15));
      bowl.addCurve(k.p(0.8, -0.15), k.p(-0.7, 0.75), k.p(0.7, 0.75));
      bowl.closeSubpath();
      pen.drawShape(bowl, g);
      // The rim is centred on y = -0.15, the height of the bowl's straight upper edge, and has the
      // same width. Drawn as a line, it does not cover the bowl.
      pen.drawLine(k.ellipse(-0.8, -0.3, 1.6, 0.3), g);
      pen.drawLine(k.poly({{0.7, -0.5}, {1, -0.9}}, false), g);
      pen.drawLine(k.arc(-0.9, -0.35, 0.2, 200, 300, false), g);
    }
  }
}

// Kinds 0 to 6 follow the same numbering as styleObjectArt(). Any other number, negative ones
// included, gets the mindfulness object, so no call draws nothing.
void drawPackObject(ui::GraphicsContext &g, int kind, int variant, const PackPen &pen, double s) {
  switch (kind) {
    case 0: return drawWalkObject(g, variant, pen, s);
    case 1: return drawSleepObject(g, variant, pen, s);
    case 2: return drawExerciseObject(g, variant, pen, s);
    case 3: return drawTechUseObject(g, variant, pen, s);
    case 4: return drawWritingObject(g, variant, pen, s);
    case 5: return drawReadingObject(g, variant, pen, s);
    case 6: return drawBrushTeethObject(g, variant, pen, s);
    default: return drawMindfulnessObject(g, variant, pen, s);
  }
}

PackObjectPaths packObjectPaths(int kind, int variant, double s) {
  // Kept per (object, variant, size): every frame of the page asks again.
  static std::map<std::tuple<int, int, double>, PackObjectPaths> kept;
  // Kind and variant are reduced just as the drawing functions reduce them, so calls with the same
  // picture share an entry: kinds 7 and 12 both become 7. The size is compared exactly, so a size
  // that changes a little every frame makes a new entry each time.
  const auto key = std::make_tuple(kind >= 0 && kind <= 6 ? kind : 7, variantOf(variant), s);
  if (const auto it = kept.find(key); it != kept.end()) return it->second;
  PackObjectPaths paths;
  ui::DisplayList unused;
  // The drawing functions need a context to pass along, but a collecting pen never draws into it.
  // A new drawing function must go through the pen as well, or its parts will be absent from the
  // collected paths.
  ui::GraphicsContext g(unused, ui::EnvironmentValues{}, {});
  drawPackObject(g, kind, variant, PackPen{.into = &paths}, s);
  // Emptied before the insertion, so the map never holds more than 513 entries. Callers get
  // copies, so clearing it cannot affect paths they already hold. The map has no lock, and calls
  // must not overlap on two threads.
  if (kept.size() > 512) kept.clear();
  kept.emplace(key, paths);
  return paths;
}

}  // namespace vantry
