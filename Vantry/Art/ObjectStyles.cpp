/*
 * Holds the table of twenty drawing styles and the drawing steps their render routines share. A
 * spec from all() or withId() carries a render routine, which takes an ObjectArt, such as the one
 * styleObjectArt() builds, and the progress f. The routines use outline() for pale or unfinished
 * looks, paint() and solid() for filled ones, and risingSolid() for ink that climbs with f. The
 * size is multiplied in when the ObjectArt is built, so stroke widths and margins here are plain
 * lengths that do not grow with it. The style table is the one piece of state kept between calls,
 * and it stays constant once built.
 */
#include "ObjectStyles.h"

#include "Art/LeafPath.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Art/StylePalette.h"

namespace vantry {

const std::vector<ObjectStyleSpec> &ObjectStyleSpec::all() {
  using namespace object_styles;
  // The lambda runs on the first call alone, and the language makes that first run thread-safe.
  // References into this vector stay valid for the rest of the program, which withId() relies on.
  static const std::vector<ObjectStyleSpec> styles = [] {
    const std::vector<ObjectStyleSpec> first = {
        {1, QStringLiteral("Rising ink"), QStringLiteral("ink fills the object bottom-up, waterline and all"),
         risingInkStyle},
        {2, QStringLiteral("The stamp"), QStringLiteral("a dotted ghost becomes a solid stamped silhouette"),
         stampStyle},
        {3, QStringLiteral("The coin"), QStringLiteral("quarters of a coin fill behind; done flips it dark"),
         coinStyle},
        {4, QStringLiteral("The frame"), QStringLiteral("a frame builds side by side around the ghost"), frameStyle},
        {5, QStringLiteral("The wash"), QStringLiteral("a sage blot deepens beneath steady line art"), washStyle},
        {6, QStringLiteral("The etching"), QStringLiteral("hatching climbs the object, crosses when done"),
         etchingStyle},
        {7, QStringLiteral("The stipple"), QStringLiteral("dots gather from below until the form is solid"),
         stippleStyle},
        {8, QStringLiteral("The seal"), QStringLiteral("a gold seal closes around the finished thing"), sealStyle},
        {9, QStringLiteral("The gauge"), QStringLiteral("a thin dial sweeps while the object darkens"), gaugeStyle},
        {10, QStringLiteral("The card"), QStringLiteral("done work lifts onto a raised cream card"), cardStyle},
    };
    const std::vector<ObjectStyleSpec> second = {
        {11, QStringLiteral("The waking"), QStringLiteral("it lies down faint and stands up dark"), wakingStyle},
        {12, QStringLiteral("The growth"), QStringLiteral("seed-small and pale to full-size and solid"), growthStyle},
        {13, QStringLiteral("The quarters"), QStringLiteral("the drawing arrives in four pieces"), quartersStyle},
        {14, QStringLiteral("The blueprint"), QStringLiteral("a dashed plan becomes built, solid ink"),
         blueprintStyle},
        {15, QStringLiteral("The sketch"), QStringLiteral("wobbly pencil settles into crisp ink"), sketchStyle},
        {16, QStringLiteral("The halves"), QString::fromUtf8("left side then right \u2014 sleep's native tongue"),
         halvesStyle},
        {17, QStringLiteral("The halo"), QStringLiteral("light gathers behind the darkening form"), haloStyle},
        {18, QStringLiteral("The steps"), QStringLiteral("five plain steps of darkness, nothing else"), stepsStyle},
        {19, QStringLiteral("The reversal"), QStringLiteral("ink floods the plate; done is white-on-ink"),
         reversalStyle},
        {20, QStringLiteral("The checkmark"), QStringLiteral("pips tally the quarters; done earns the gold check"),
         checkmarkStyle},
    };
    // Both lists are const, so the result is a copy of the first with the second appended. That
    // order keeps the ids ascending from 1 to 20 and makes style 1 the front element.
    std::vector<ObjectStyleSpec> joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    return joined;
  }();
  return styles;
}

// A linear search by id, not an index: id 1 sits at position 0. An id such as 0 or 21 matches
// nothing and gets style 1, so the result is always a usable spec.
const ObjectStyleSpec &ObjectStyleSpec::withId(int id) {
  for (const ObjectStyleSpec &spec : all())
    if (spec.id == id) return spec;
  return all().front();
}

// Three leaves grow from one base point at (0, 0.45 o), two tilted by 0.62 either way and a longer
// upright one added last, so it is painted over them. The ground curve sags to 0.67 o at its
// middle, inside the box's bottom edge at 0.8 o.
ObjectArt mindfulnessSprigArt(double o) {
  ui::Path ground;
  ground.move({-0.75 * o, 0.62 * o});
  ground.addQuadCurve({0.75 * o, 0.62 * o}, {0, 0.72 * o});
  return {{leafPath(0, 0.45 * o, -0.62, o, 0.26), leafPath(0, 0.45 * o, 0.62, o, 0.26),
           leafPath(0, 0.45 * o, 0, 1.25 * o, 0.26)},
          {ground},
          QRectF(-o, -0.9 * o, 2 * o, 1.7 * o)};
}

// The range is tested before the cast, so a number outside the enum's known kinds never becomes a
// HabitObjectKind. A kind for which objectArt() returns nothing falls through to the sprig as
// well.
ObjectArt styleObjectArt(int habitId, double o) {
  if (habitId >= 0 && habitId <= int(HabitObjectKind::brushTeeth))
    if (std::optional<ObjectArt> art = objectArt(HabitObjectKind(habitId), o)) return *art;
  return mindfulnessSprigArt(o);
}

namespace object_style_steps {

ui::StrokeStyle roundStroke(double width, std::vector<double> dash) {
  ui::StrokeStyle s;
  s.lineWidth = width;
  s.cap = ui::LineCap::round;
  s.join = ui::LineJoin::round;
  s.dash = std::move(dash);
  return s;
}

// The join is left at the default of StrokeStyle, unlike roundStroke(), so corners of stroked
// lines look different between the two.
ui::StrokeStyle roundCapMitred(double width) {
  ui::StrokeStyle s;
  s.lineWidth = width;
  s.cap = ui::LineCap::round;
  return s;
}

void outline(ui::GraphicsContext &g, const ObjectArt &art, const ui::Color &c, double width, std::vector<double> dash) {
  const ui::StrokeStyle style = roundStroke(width, std::move(dash));
  for (const ui::Path &p : art.fills) g.stroke(p, c, style);
  for (const ui::Path &p : art.strokes) g.stroke(p, c, style);
}

// Shapes go down before lines. In the other order the fills would cover the detail lines that lie
// on them.
void paint(ui::GraphicsContext &g, const ObjectArt &art, const ui::Color &fill, const ui::Color &detail) {
  for (const ui::Path &p : art.fills) g.fill(p, fill);
  const ui::StrokeStyle style = roundCapMitred(1);
  for (const ui::Path &p : art.strokes) g.stroke(p, detail, style);
}

void solid(ui::GraphicsContext &g, const ObjectArt &art, const ui::Color &detail) {
  paint(g, art, StylePalette::ink88(), detail);
}
void solid(ui::GraphicsContext &g, const ObjectArt &art) { solid(g, art, PaperPalette::backdrop()); }

void risingSolid(ui::GraphicsContext &g, const ObjectArt &art, double f) {
  const QRectF &b = art.bounds;
  const double level = std::min(f, 1.0) * b.height();
  // The clip is set on a copy, so whatever the caller draws next through g is not cut off at the
  // waterline.
  ui::GraphicsContext c = g;
  // For a box 40 high and f = 0.25 the level is 10, so the clip runs from 10 above the foot to 4
  // below it. The extra 4 at the sides and foot keeps strokes on the box's edge whole. At f = 0
  // that lower strip would still be open, so callers test f first.
  c.clip(ui::Path(QRectF(b.left() - 4, b.bottom() - level, b.width() + 8, level + 4)));
  solid(c, art);
}

// The shapes are appended as separate subpaths, not merged, so where two overlap the fill rule
// decides what counts as inside. Lines are left out, as they enclose nothing to clip to.
ui::Path silhouette(const ObjectArt &art) {
  ui::Path all;
  for (const ui::Path &p : art.fills) all.addPath(p);
  return all;
}

void goldDot(ui::GraphicsContext &g, double x, double y, double diameter) {
  g.fill(ui::Path::ellipse(QRectF(x - diameter / 2, y - diameter / 2, diameter, diameter)),
         PaperPalette::gold().opacity(0.9));
}

ui::Path line(QPointF a, QPointF b) {
  ui::Path p;
  p.move(a);
  p.addLine(b);
  return p;
}

ui::Path circle(QPointF centre, double radius) {
  return ui::Path::ellipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

ui::Path arc(double radius, double fromDegrees, double toDegrees) {
  ui::Path p;
  p.addArc({0, 0}, radius, ui::Angle::degrees(fromDegrees), ui::Angle::degrees(toDegrees), false);
  return p;
}

}  // namespace object_style_steps

}  // namespace vantry
