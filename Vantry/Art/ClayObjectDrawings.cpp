/*
 * Paints a habit object as a stack of flat pieces on a canvas. drawClayObject turns the canvas
 * size and kind into a pen and a centred copy of the context, derives a base tone from progress,
 * and hands all of it to the painter for that kind. The painters lay out their shapes in units of
 * the pen's scale and send them through paintClayPiece, later pieces covering earlier ones.
 * Progress shows as pieces that light in turn (clayStepLevel) or that grow. Transforms, clips and
 * opacity are set on copies of the context, so they end with the piece they were meant for.
 */
#include "ClayObjectDrawings.h"

#include "Art/HabitObjectIcon.h"
#include "Art/LeafPath.h"
#include "Kit/ColorHex.h"

#include <algorithm>
#include <cmath>

namespace vantry {

// The palette colours are built on first call and live until the program ends, so the returned
// references stay valid and can be taken during static initialisation.
const ui::Color &claySage() {
  static const ui::Color c = colorFromHex(u"91A37E");
  return c;
}
const ui::Color &clayOutline() {
  static const ui::Color c = colorFromHex(u"5B674B");
  return c;
}
const ui::Color &clayBody() {
  static const ui::Color c = colorFromHex(u"D5D6D1");
  return c;
}
const ui::Color &clayShadow() {
  static const ui::Color c = colorFromHex(u"6B6558");
  return c;
}

// The floor takes over below a scale of 25 (0.028 × 25 = 0.7), which keeps outlines visible on
// small icons.
double ClayPen::lineWidth() const { return std::max(0.028 * s, 0.7); }

// The object icon's frame table: the clay objects sit as its drawings do.
ClayObjectPlacement clayObjectPlacement(HabitObjectKind kind) {
  const object_icon::KindFrame frame = object_icon::kindFrame(kind);
  return {frame.sizeFactor, frame.verticalOffset};
}

// The wash goes over the nearly opaque body, so a low level reads as pale clay rather than as a
// see-through piece. Levels up to 0.02 get no wash, but the shadow, body and outline are still
// painted. The outline strengthens with the level, from 0.14 to 0.24 opacity at level 1.
void paintClayPiece(ui::GraphicsContext &g, const ClayPen &pen, const ui::Path &path, double level) {
  ui::GraphicsContext shadow = g;  // offset in the piece's own frame, so it follows a rotation
  shadow.translateBy(0.45 * 0.028 * pen.s, 0.95 * 0.028 * pen.s);
  shadow.opacity = 0.1;
  shadow.fill(path, clayShadow());
  g.fill(path, clayBody().opacity(0.94));
  if (level > 0.02) g.fill(path, pen.color.opacity(level));
  g.stroke(path, clayOutline().opacity(0.14 + 0.1 * level), pen.lineWidth());
}

// Progress is stretched over n pieces and e is the share that falls to piece i. With n = 4 and c =
// 0.6, pieces 0 and 1 have e of 2.4 and 1.4 and are done; piece 2 has e = 0.4, so 0.35 + 0.26 =
// 0.61, which a tone of 0.688 overrides; piece 3 is negative and stays `dark`. Taking the larger
// of the two keeps a started piece from looking paler than the object's tone.
double clayStepLevel(int i, int n, double c, double tone, double dark) {
  const double e = n * c - i;
  if (e >= 1) return std::max(tone, 1.0);
  if (e > 0.02) return std::max(tone, 0.35 + 0.65 * e);
  return dark;
}

namespace clay_drawing_detail {

// Lengths in units of the drawing's scale.
struct Unit {
  double s;
  QRectF rect(double x, double y, double w, double h) const { return {x * s, y * s, w * s, h * s}; }
  QPointF at(double x, double y) const { return {x * s, y * s}; }
  ui::Path rounded(double x, double y, double w, double h, double r) const {
    return ui::Path::roundedRect(rect(x, y, w, h), r * s);
  }
  // The outline is closed here, so callers list each corner once and don't repeat the first.
  ui::Path polygon(std::initializer_list<QPointF> points) const {
    ui::Path p;
    bool first = true;
    for (const QPointF &q : points) {
      if (first) p.move(q * s);
      else p.addLine(q * s);
      first = false;
    }
    p.closeSubpath();
    return p;
  }
};

// Four prints climb from lower left to upper right, alternating sides, and light in that order.
void footprints(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Unit u{pen.s};
  for (int i = 0; i < 4; ++i) {
    const double along = 0.16 + 0.18 * i;
    const double side = i % 2 == 0 ? 1 : -1;
    // The two long constants are the cosine and sine of the 0.6208 rad turn below, so the sideways
    // shift of 0.18 runs along the foot's own x axis. Change the angle and both constants
    // together.
    const QPointF centre(1.12 * along - 0.58 + side * 0.18 * 0.8134155047893737,
                         0.52 - 1.05 * along + side * 0.18 * 0.5816830894638835);
    ui::GraphicsContext step = g;
    step.translateBy(centre.x() * pen.s, centre.y() * pen.s);
    step.rotate(ui::Angle::ofRadians(0.6207963267948966));
    const double level = clayStepLevel(i, 4, c, tone, 0.18);
    paintClayPiece(step, pen, ui::Path::ellipse(u.rect(-0.09, -0.182, 0.18, 0.26)), level);
    paintClayPiece(step, pen, ui::Path::ellipse(u.rect(-0.055, 0.07, 0.11, 0.12)), 0.95 * level);
  }
}

void dumbbell(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Unit u{pen.s};
  // The bar goes first so that the plates cover it where they cross.
  paintClayPiece(g, pen, u.rounded(-0.45, -0.07, 0.9, 0.14, 0.06), std::max(tone, 0.2));
  constexpr double centres[] = {-0.78, -0.54, 0.54, 0.78}, widths[] = {0.14, 0.2, 0.2, 0.14},
                   heights[] = {0.52, 0.88, 0.88, 0.52};
  // Plates light from left to right: at c = 0.5 the left pair is done and the right pair is still
  // at 0.16.
  for (int i = 0; i < 4; ++i)
    paintClayPiece(g, pen, u.rounded(centres[i] - widths[i] / 2, -heights[i] / 2, widths[i], heights[i], 0.07),
                   clayStepLevel(i, 4, c, tone, 0.16));
}

void pencil(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Unit u{pen.s};
  ui::GraphicsContext tilted = g;
  tilted.rotate(ui::Angle::ofRadians(-0.62));
  paintClayPiece(tilted, pen, ui::Path::roundedRect(u.rect(-0.98, -0.13, 0.2, 0.26), QSizeF(0.1235, 0.1235) * pen.s),
                 tone);
  paintClayPiece(tilted, pen, ui::Path::roundedRect(u.rect(-0.78, -0.1365, 0.16, 0.273), 1.4), 0.9 * tone);
  paintClayPiece(tilted, pen, u.polygon({{-0.62, -0.13}, {0.42, -0.13}, {0.42, 0.13}, {-0.62, 0.13}}), tone);
  paintClayPiece(tilted, pen, u.polygon({{0.42, -0.13}, {0.7, -0.05}, {0.7, 0.05}, {0.42, 0.13}}), 0.85 * tone);
  paintClayPiece(tilted, pen, ui::Path::ellipse(u.rect(0.68, -0.0425, 0.1, 0.085)), std::max(tone, 0.5));
  // The written strokes use the untilted context, so they lie level under the slanted pencil. Each
  // one grows to the right from a fixed left end: at c = 0.6 two are whole, the third has t = 0.4
  // and a width of 0.136, and the fourth isn't painted.
  for (int i = 0; i < 4; ++i) {
    const double e = 4 * c - i;
    if (e <= 0.02) continue;
    const double t = std::min(e, 1.0);
    paintClayPiece(g, pen, u.rounded(0.47 * i - 0.9, 0.66, 0.34 * t, 0.12, 0.06), 0.4 + 0.6 * t);
  }
}

void book(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Unit u{pen.s};
  paintClayPiece(g, pen, ui::Path::roundedRect(u.rect(-0.56, -0.85, 1.12, 1.55), QSizeF(0.1, 0.1) * pen.s), tone);
  paintClayPiece(g, pen, u.rounded(-0.52, -0.77, 0.16, 1.39, 0.04), std::min(tone + 0.15, 1.0));
  // The ribbon starts just inside the book's lower edge (0.68 against 0.70) and lengthens downward
  // once progress passes 0.15. At c = 0.575, t is 0.5, giving a length of 0.18 and a level of
  // 0.75.
  if (c > 0.15) {
    const double t = std::min((c - 0.15) / 0.85, 1.0);
    paintClayPiece(g, pen, u.rounded(0.06, 0.68, 0.16, 0.36 * t, 0.05), 0.5 + 0.5 * t);
  }
}

void bed(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Unit u{pen.s};
  paintClayPiece(g, pen, u.rounded(-0.92, -0.02, 1.84, 0.46, 0.12), std::max(0.7 * tone, 0.25));
  // The 1.2 is in canvas units, not scales, so the gap between pillow and mattress is the same at
  // any icon size.
  const QRectF pillow(-0.92 * pen.s, -0.28 * pen.s - 1.2, 0.64 * pen.s, 0.26 * pen.s);
  paintClayPiece(g, pen, ui::Path::roundedRect(pillow, 0.12 * pen.s), std::max(tone, 0.2));
  if (c > 0.02) {
    // The blanket's left edge is pulled toward the pillow and stops at -0.18, short of the
    // pillow's end at -0.28. It gets there at about c = 0.73; after that only the colour deepens.
    const double x0 = std::max(0.88 - 1.45 * c, -0.18);
    ui::Path blanket;
    blanket.move(u.at(x0, 0.44));
    blanket.addQuadCurve(u.at(x0 + 0.04, 0.02), u.at(x0 - 0.04, 0.187));
    blanket.addLine(u.at(0.88, 0.02));
    blanket.addLine(u.at(0.88, 0.44));
    blanket.closeSubpath();
    paintClayPiece(g, pen, blanket, 0.45 + 0.55 * c);
  }
}

void toothbrush(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Unit u{pen.s};
  ui::GraphicsContext tilted = g;
  tilted.rotate(ui::Angle::ofRadians(-0.78));
  ui::Path brush;
  brush.move(u.at(-0.94, 0.065));
  brush.addLines({u.at(0.12, 0.065), u.at(0.18, 0.11), u.at(0.82, 0.11)});
  brush.addQuadCurve(u.at(0.82, -0.11), u.at(1.0, 0));
  brush.addLines({u.at(0.18, -0.11), u.at(0.12, -0.065), u.at(-0.94, -0.065)});
  brush.addQuadCurve(u.at(-0.94, 0.065), u.at(-1.1, 0));
  brush.closeSubpath();
  paintClayPiece(tilted, pen, brush, tone);
  // The tufts follow their own scale rather than clayStepLevel and ignore the tone. At c = 0.3 the
  // first is full, the second has t = 0.2 and is raised to 0.3 so that it stands out from the
  // untouched 0.14.
  for (int i = 0; i < 4; ++i) {
    const double centre = 0.34 + 0.16 * i;
    const double t = std::clamp(4 * c - i, 0.0, 1.0);
    const double level = t > 0.02 ? std::max(t, 0.3) : 0.14;
    for (int j = -1; j <= 1; ++j)
      paintClayPiece(tilted, pen, u.rounded(centre + 0.045 * j - 0.02, -0.33, 0.04, 0.24, 0.02), level);
  }
}

void phone(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Unit u{pen.s};
  const ui::Path body = u.rounded(-0.48, -0.9, 0.96, 1.8, 0.22);
  paintClayPiece(g, pen, body, std::max(0.55 * tone, 0.2));
  paintClayPiece(g, pen, u.rounded(-0.14, -0.78, 0.28, 0.08, 0.04), 0.45);
  // Rounding means the fill first appears at c = 0.125 and that c = 0.6 still shows half.
  const double q = std::round(4 * c) / 4;  // the screen fills in quarters
  if (q > 0.01) {
    ui::GraphicsContext screen = g;
    screen.clip(body);
    // Top and height change together, so the lower edge stays at 0.86 while the fill rises: q =
    // 0.5 spans 0.02 to 0.86, and q = 1 starts at -0.88 and covers the small bar above.
    paintClayPiece(screen, pen, u.rounded(-0.44, 0.92 - 1.8 * q, 0.88, std::max(1.8 * q - 0.06, 0.0), 0.12),
                   0.55 + 0.45 * q);
  }
}

void leaves(ui::GraphicsContext &g, const ClayPen &pen, double c) {
  const Unit u{pen.s};
  const double s = pen.s;
  paintClayPiece(g, pen, ui::Path::ellipse(u.rect(-0.7, 0.52, 1.4, 0.22)), 0.25 + 0.35 * c);
  // Near zero a single pale upright leaf stands in, so the sprig isn't bare ground before its
  // leaves begin.
  if (c < 0.04) {
    paintClayPiece(g, pen, leafPath(0, 0.45 * s, 0, 0.95 * s, 0.3), 0.22);
    return;
  }
  constexpr double angleFrom[] = {-0.12, 0.12, 0}, angleTo[] = {-0.62, 0.62, 0};
  constexpr double lengthFrom[] = {0.7, 0.7, 0.85}, lengthTo[] = {1.0, 1.0, 1.25};
  // The side leaves open outward first, then the middle one rises between them. At c = 0.5 the
  // second leaf has t = 0.5, an angle of 0.37 and a length of 0.85, while the third is not yet
  // drawn.
  for (int i = 0; i < 3; ++i) {
    const double e = 3 * c - i;
    if (e <= 0.02) continue;
    const double t = std::min(e, 1.0);
    const double angle = angleFrom[i] + (angleTo[i] - angleFrom[i]) * t;
    const double length = lengthFrom[i] + (lengthTo[i] - lengthFrom[i]) * t;
    paintClayPiece(g, pen, leafPath(0, 0.45 * s, angle, length * s, 0.24 + 0.06 * t), 0.35 + 0.65 * t);
  }
}

}  // namespace clay_drawing_detail

void drawClayObject(ui::GraphicsContext &g, QSizeF size, HabitObjectKind kind, const ui::Color &color, double c) {
  namespace d = clay_drawing_detail;
  const ClayObjectPlacement place = clayObjectPlacement(kind);
  const ClayPen pen{color, std::min(size.width(), size.height()) * 0.36 * place.sizeFactor};
  // The base tone runs from 0.22 to 1, so an untouched object still carries a hint of the habit's
  // colour.
  const double tone = 0.22 + 0.78 * c;
  ui::GraphicsContext placed = g;
  placed.translateBy(size.width() / 2, size.height() / 2 + place.drop * pen.s);
  // There is no default case, so a compiler that checks enum switches can point out a newly added
  // kind.
  switch (kind) {
    case HabitObjectKind::walk: d::footprints(placed, pen, c, tone); break;
    case HabitObjectKind::sleep: d::bed(placed, pen, c, tone); break;
    case HabitObjectKind::exercise: d::dumbbell(placed, pen, c, tone); break;
    case HabitObjectKind::techUse: d::phone(placed, pen, c, tone); break;
    case HabitObjectKind::writing: d::pencil(placed, pen, c, tone); break;
    case HabitObjectKind::reading: d::book(placed, pen, c, tone); break;
    case HabitObjectKind::brushTeeth: d::toothbrush(placed, pen, c, tone); break;
    case HabitObjectKind::mindfulness: d::leaves(placed, pen, c); break;
    case HabitObjectKind::mealPrep:
    case HabitObjectKind::water:
    case HabitObjectKind::protein:
    case HabitObjectKind::supplements:
    case HabitObjectKind::other: break;
  }
}

}  // namespace vantry
