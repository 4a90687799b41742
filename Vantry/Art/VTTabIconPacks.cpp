/*
 * Draws the tab icons of ten packs, each giving art for four glyph kinds. Shapes are laid out in a
 * unit square with y growing downward, and small path builders feed the stroke and fill lists of a
 * drawing. Some packs build on others: duotone starts from the garden drawing and knockout from
 * cut paper. The table of packs ties each to a function from kind to art, and the glyph view turns
 * that art, be it a symbol, a drawing or the live bar's own glyph, into a view of one size.
 */
#include "VTTabIconPacks.h"

#include "platform/ui/Animation.h"
#include "platform/ui/EffectModifiers.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shape.h"

#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace vantry {
namespace tab_packs_detail {

using GlyphKind = VTTabGlyphKind;

ui::Path ellipse(double x, double y, double w, double h) { return ui::Path::ellipse(QRectF(x, y, w, h)); }
ui::Path rounded(double x, double y, double w, double h, double r) { return ui::Path::roundedRect(QRectF(x, y, w, h), r); }

// The curve reaches half way from the chord to the control point. From (0.1, 0.92) to (0.9, 0.92)
// with control (0.5, 0.5) it peaks at y 0.71. Closing adds the straight base a filled shape needs.
ui::Path quad(QPointF from, QPointF to, QPointF control, bool closed = false) {
  ui::Path p;
  p.move(from);
  p.addQuadCurve(to, control);
  if (closed) p.closeSubpath();
  return p;
}

// Built on first use and shared by reference, as are the next four shapes. The leaf's width is its
// half thickness, so this eye runs from y 0.3 to 0.7.
const ui::Path &gardenEye() {
  static const ui::Path p = VTTabIconPack::leaf({0.06, 0.5}, {0.94, 0.5}, 0.2);
  return p;
}
const ui::Path &gardenPupil() {
  static const ui::Path p = ellipse(0.395, 0.395, 0.21, 0.21);
  return p;
}
const ui::Path &cameraBody() {
  static const ui::Path p = rounded(0.04, 0.3, 0.92, 0.54, 0.16);
  return p;
}
// The bottom edge, 0.17 + 0.13 = 0.3, meets the top of the camera body.
const ui::Path &cameraBump() {
  static const ui::Path p = rounded(0.3, 0.17, 0.26, 0.13, 0.05);
  return p;
}
// Centred on the body: 0.335 + 0.165 = 0.5 across and 0.405 + 0.165 = 0.57 down, half way between
// 0.3 and 0.84.
const ui::Path &cameraLens() {
  static const ui::Path p = ellipse(0.335, 0.405, 0.33, 0.33);
  return p;
}

// Starts 0.13 below the point where the petals meet, in the gap between the lower two.
ui::Path habitsStem() { return quad({0.5, 0.58}, {0.55, 0.95}, {0.45, 0.79}); }

// The first pair sits by the stem at x 0.38, the second, slimmer pair by the shorter stem at 0.74.
// They must move together with gardenStems().
std::vector<ui::Path> friendsLeaves() {
  return {VTTabIconPack::leaf({0.38, 0.62}, {0.08, 0.47}, 0.075), VTTabIconPack::leaf({0.38, 0.54}, {0.62, 0.33}, 0.075),
          VTTabIconPack::leaf({0.74, 0.78}, {0.96, 0.66}, 0.055), VTTabIconPack::leaf({0.74, 0.72}, {0.54, 0.62}, 0.055)};
}

// 316° about the centre from 112° to 428°, clockwise on screen: the gap of 44° is centred straight down.
ui::Path accountRing() {
  // A circle of radius 0.42. On screen 90° points straight down, and the end at 428° is the same
  // as 68°, so the opening reaches 22° to either side.
  const QRectF box(0.5 - 0.42, 0.5 - 0.42, 0.84, 0.84);
  QPainterPath p;
  p.arcMoveTo(box, -112);  // Qt's angles turn the other way on screen
  // The start angle must equal the one in arcMoveTo, or arcTo would first draw a line to its own
  // start.
  p.arcTo(box, -112, -316);
  return ui::Path(p);
}
ui::Path accountStem() { return quad({0.5, 0.74}, {0.5, 0.38}, {0.45, 0.56}); }
std::vector<ui::Path> accountLeaves() {
  return {VTTabIconPack::leaf({0.5, 0.6}, {0.27, 0.5}, 0.05), VTTabIconPack::leaf({0.5, 0.53}, {0.73, 0.43}, 0.05)};
}

// The area a round-capped, round-joined stroke of `width` covers, as one shape.
// Worked out 100 times larger: merging the stroke's pieces flattens curves at a
// fixed tolerance, which in the unit square would leave corners on the ring.
ui::Path outline(const ui::Path &line, double width) {
  // The width has to grow with the line: 0.075 becomes 7.5, and the last transform brings both
  // back to the unit square.
  const ui::Path stroked = line.transformed(QTransform::fromScale(100, 100))
                               .strokedPath(ui::StrokeStyle{.lineWidth = width * 100,
                                                            .cap = ui::LineCap::round,
                                                            .join = ui::LineJoin::round,
                                                            .miterLimit = 10});
  // The stroker's pieces overlap, and simplified() merges them so that no inner edges remain in
  // the filled shape.
  return ui::Path(stroked.qt().simplified()).transformed(QTransform::fromScale(0.01, 0.01));
}

// The first list is taken by value and extended, so the caller's own list stays as it was. Its
// paths come first in the result.
std::vector<ui::Path> concat(std::vector<ui::Path> a, const std::vector<ui::Path> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace tab_packs_detail

using namespace tab_packs_detail;

ui::Path VTTabIconPack::leaf(QPointF p0, QPointF p1, double width) {
  const QPointF d = p1 - p0;
  // The floor keeps the division below from dividing by zero when both ends are the same point.
  // The normal is then zero and the leaf shrinks to that point.
  const double length = std::max(std::hypot(d.x(), d.y()), 0.0001);
  // The direction turned by a right angle and scaled to the width, so it measures from the axis to
  // one side.
  const QPointF n = QPointF(-d.y(), d.x()) / length * width;
  const QPointF m = (p0 + p1) / 2;
  ui::Path p;
  p.move(p0);
  // A quadratic curve bulges half as far as its control point, so a control at twice the normal
  // puts the widest point exactly one width from the axis. The second curve mirrors it on the way
  // back.
  p.addQuadCurve(p1, m + 2 * n);
  p.addQuadCurve(p0, m - 2 * n);
  p.closeSubpath();
  return p;
}

std::vector<ui::Path> VTTabIconPack::gardenPetals() {
  std::vector<ui::Path> petals;
  // With y growing downward, 225° points up and left, and the rest follow as up right, down right
  // and down left.
  for (double degrees : {225.0, 315.0, 45.0, 135.0}) {
    const double a = degrees * M_PI / 180;
    // The tip lies 0.31 from the shared base, so the first petal ends near (0.28, 0.23).
    petals.push_back(leaf({0.5, 0.45}, {0.5 + 0.31 * std::cos(a), 0.45 + 0.31 * std::sin(a)}, 0.115));
  }
  return petals;
}

// Both stems rise from y 0.95, and their controls bow them away from each other: the left one
// passes x 0.34 half way up, the right one 0.77.
std::vector<ui::Path> VTTabIconPack::gardenStems() {
  return {quad({0.38, 0.95}, {0.38, 0.38}, {0.3, 0.68}), quad({0.74, 0.95}, {0.74, 0.6}, {0.8, 0.78})};
}

std::vector<ui::Path> VTTabIconPack::tileGrid() {
  std::vector<ui::Path> tiles;
  // Tiles of 0.38 at 0.08 and 0.54 leave 0.08 between them and 0.08 at the outer edges.
  for (double x : {0.08, 0.54})
    for (double y : {0.08, 0.54}) tiles.push_back(rounded(x, y, 0.38, 0.38, 0.11));
  return tiles;
}

// Rows run from top to bottom, and a '#' is a filled cell. Each string must hold nine characters,
// because pixelDrawing() reads columns 0 to 8 without checking the length.
const std::map<VTTabGlyphKind, std::array<const char *, 9>> &VTTabIconPack::pixelRows() {
  static const std::map<VTTabGlyphKind, std::array<const char *, 9>> rows{
      {GlyphKind::habits,
       {".##...##.", "####.####", "####.####", ".##.#.##.", "...###...", ".##.#.##.", "####.####", "####.####",
        ".##...##."}},
      {GlyphKind::record,
       {".........", "..#####..", ".#.....#.", "#..###..#", "#.#####.#", "#..###..#", ".#.....#.", "..#####..",
        "........."}},
      {GlyphKind::friends,
       {".........", "..#......", ".#.#.....", "..##..#..", "..#..#.#.", "..#..##..", "..#...#..", "..#...#..",
        ".###.###."}},
      {GlyphKind::account,
       {".........", "...###...", "..#####..", "..#####..", "...###...", ".........", "..#####..", ".#######.",
        "#########"}},
  };
  return rows;
}

// The base of the garden packs: everything is stroked except the pupil. The line width is a
// parameter because monoline asks for 0.055 and duotone for 0.075.
VTGlyphDrawing VTTabIconPack::gardenDrawing(VTTabGlyphKind kind, double lineWidth) {
  VTGlyphDrawing d{.lineWidth = lineWidth};
  switch (kind) {
    case GlyphKind::habits: d.strokes = concat(gardenPetals(), {habitsStem()}); break;
    case GlyphKind::record: d.fills = {gardenPupil()}, d.strokes = {gardenEye()}; break;
    case GlyphKind::friends: d.strokes = concat(gardenStems(), friendsLeaves()); break;
    case GlyphKind::account: d.strokes = concat({accountRing(), accountStem()}, accountLeaves()); break;
  }
  return d;
}

VTGlyphDrawing VTTabIconPack::duotoneDrawing(VTTabGlyphKind kind) {
  // The garden's strokes stay as the outline, and the cases below replace its fills with the
  // shapes that get the pale wash. Stems are open lines and get none.
  VTGlyphDrawing d = gardenDrawing(kind, 0.075);
  d.fillOpacity = 0.34;
  switch (kind) {
    case GlyphKind::habits: d.fills = gardenPetals(); break;
    // Strokes are replaced here too, since the garden drawing outlines the eye but not the pupil.
    case GlyphKind::record: d.fills = {gardenEye(), gardenPupil()}, d.strokes = {gardenEye(), gardenPupil()}; break;
    case GlyphKind::friends: d.fills = friendsLeaves(); break;
    case GlyphKind::account: d.fills = accountLeaves(); break;
  }
  return d;
}

// Leaves the stroke list empty. Petals and leaves are closed and can be filled as they are, but
// filling an open stem would cover the area between curve and chord, so stems and ring go through
// outline() first.
VTGlyphDrawing VTTabIconPack::cutPaperDrawing(VTTabGlyphKind kind) {
  VTGlyphDrawing d{.lineWidth = 0.075};
  switch (kind) {
    case GlyphKind::habits: d.fills = concat(gardenPetals(), {outline(habitsStem(), 0.075)}); break;
    case GlyphKind::record: d.fills = {gardenEye(), gardenPupil()}; break;
    case GlyphKind::friends: {
      std::vector<ui::Path> stems;
      for (const ui::Path &s : gardenStems()) stems.push_back(outline(s, 0.075));
      d.fills = concat(stems, friendsLeaves());
      break;
    }
    case GlyphKind::account:
      // The ring is cut heavier and the stem finer than the 0.075 used for the other stems.
      d.fills = concat({outline(accountRing(), 0.085), outline(accountStem(), 0.06)}, accountLeaves());
      break;
  }
  return d;
}

VTGlyphDrawing VTTabIconPack::knockoutDrawing(VTTabGlyphKind kind) {
  VTGlyphDrawing d = cutPaperDrawing(kind);
  // Maps x to 0.72x + 0.14, and y likewise: 0 goes to 0.14, 1 to 0.86, and the centre stays at
  // 0.5. That leaves a margin for the tile around the shape.
  const QTransform shrink(0.72, 0, 0, 0.72, 0.14, 0.14);
  // Shrinking the fills is enough, because the cut paper drawing has no strokes.
  for (ui::Path &p : d.fills) p = p.transformed(shrink);
  d.knockout = true;
  return d;
}

VTGlyphDrawing VTTabIconPack::civicDrawing(VTTabGlyphKind kind) {
  VTGlyphDrawing d{.lineWidth = 0.065};
  switch (kind) {
    case GlyphKind::habits: d.strokes = tileGrid(); break;
    // The small filled dot is centred at (0.18, 0.42), inside the body and clear of the lens,
    // which begins at x 0.335.
    case GlyphKind::record: d.fills = {ellipse(0.147, 0.387, 0.066, 0.066)}, d.strokes = {cameraBody(), cameraLens()}; break;
    case GlyphKind::friends:
      // Each person is a circle over an open arc, the larger one on the left. The arcs stay open
      // because they are stroked, so no base line shows.
      d.strokes = {ellipse(0.115, 0.155, 0.35, 0.35), quad({0.01, 0.93}, {0.58, 0.93}, {0.295, 0.53}),
                   ellipse(0.665, 0.175, 0.23, 0.23), quad({0.62, 0.85}, {0.99, 0.85}, {0.805, 0.59})};
      break;
    case GlyphKind::account:
      d.strokes = {ellipse(0.325, 0.105, 0.35, 0.35), quad({0.1, 0.92}, {0.9, 0.92}, {0.5, 0.5})};
      break;
  }
  return d;
}

VTGlyphDrawing VTTabIconPack::shingleDrawing(VTTabGlyphKind kind) {
  VTGlyphDrawing d{.lineWidth = 0.075};
  switch (kind) {
    case GlyphKind::habits: d.fills = tileGrid(); break;
    case GlyphKind::record: d.fills = {cameraBody(), cameraLens(), cameraBump()}; break;
    case GlyphKind::friends:
      // The same figures as filled shapes, with the arcs closed along their base.
      d.fills = {ellipse(0.095, 0.125, 0.37, 0.37), quad({0, 0.95}, {0.57, 0.95}, {0.285, 0.53}, true),
                 ellipse(0.67, 0.16, 0.24, 0.24), quad({0.62, 0.87}, {1.0, 0.87}, {0.81, 0.59}, true)};
      break;
    case GlyphKind::account:
      d.fills = {ellipse(0.315, 0.075, 0.37, 0.37), quad({0.08, 0.94}, {0.92, 0.94}, {0.5, 0.5}, true)};
      break;
  }
  return d;
}

VTGlyphDrawing VTTabIconPack::bauhausDrawing(VTTabGlyphKind kind) {
  VTGlyphDrawing d{.lineWidth = 0.07};
  switch (kind) {
    case GlyphKind::habits:
      // The filled circle and square take one diagonal, their outlined counterparts the other.
      d.fills = {ellipse(0.08, 0.08, 0.38, 0.38), ui::Path(QRectF(0.54, 0.54, 0.38, 0.38))};
      d.strokes = {ui::Path(QRectF(0.55, 0.09, 0.36, 0.36)), ellipse(0.09, 0.55, 0.36, 0.36)};
      break;
    case GlyphKind::record:
      d.fills = {ellipse(0.33, 0.33, 0.34, 0.34)};
      // Both circles are centred at 0.5. The ring's inner edge is at radius 0.38 - 0.035 = 0.345
      // and the dot's at 0.17, which keeps them apart.
      d.strokes = {ellipse(0.12, 0.12, 0.76, 0.76)};
      break;
    // The live bar's own friends and account.
    case GlyphKind::friends:
    // Returns at once, so these two use the live glyph's own line width and not the 0.07 set
    // above.
    case GlyphKind::account: return VTTabGlyph::drawing(kind);
  }
  return d;
}

VTGlyphDrawing VTTabIconPack::pixelDrawing(VTTabGlyphKind kind) {
  VTGlyphDrawing d{.lineWidth = 0.075};
  // A kind without rows makes at() throw std::out_of_range, so a new kind needs its picture in
  // pixelRows() first.
  const auto &rows = pixelRows().at(kind);
  // Each cell is a ninth of the unit square, so the '#' at row 0, column 1 fills x from 1/9 to 2/9
  // at the top edge. The divisor 9.0 matters: whole-number division would put every cell at 0.
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c)
      if (rows[std::size_t(r)][c] == '#') d.fills.push_back(ui::Path(QRectF(c / 9.0, r / 9.0, 1 / 9.0, 1 / 9.0)));
  return d;
}

const std::vector<VTTabIconPack::TabTitle> &VTTabIconPack::tabTitles() {
  static const std::vector<TabTitle> titles{{GlyphKind::habits, QStringLiteral("Habits")},
                                            {GlyphKind::record, QStringLiteral("Record")},
                                            {GlyphKind::friends, QStringLiteral("Friends")},
                                            {GlyphKind::account, QStringLiteral("Account")}};
  return titles;
}

const std::vector<VTTabIconPack> &VTTabIconPack::all() {
  // Turns a plain drawing function into one that returns TabPackArt. The pointer is captured by
  // value, so the inner lambda outlives this call inside the static table.
  const auto drawn = [](VTGlyphDrawing (*f)(VTTabGlyphKind)) {
    return [f](VTTabGlyphKind k) { return TabPackArt(f(k)); };
  };
  // Built once and returned by reference. The flag before the art function is the shading that the
  // glyph view passes to the canvas, set for shingle alone. The first pack ignores the kind,
  // because its art is just a marker for the live glyph, which gets the kind later.
  static const std::vector<VTTabIconPack> packs{
      {"shipping", QString::fromUtf8("1 · What ships today"),
       "The real bar: the app icon's sprout for Habits (rendered, and it blooms when you click it), Record from pack 10, "
       "Friends and Account from pack 8.",
       false, [](VTTabGlyphKind) { return TabPackArt(TabPackSheet{}); }},
      {"monoline", QString::fromUtf8("2 · Monoline garden"),
       "The same four subjects as one even hairline. Lightest of the ten, and the first to disappear against paper.",
       false, [](VTTabGlyphKind k) { return TabPackArt(gardenDrawing(k, 0.055)); }},
      {"duotone", QString::fromUtf8("3 · Duotone garden"),
       QString::fromUtf8("A heavier outline with a pale wash inside it. Two densities of one colour — no second hue anywhere."),
       false, drawn(&duotoneDrawing)},
      {"cutPaper", QString::fromUtf8("4 · Cut paper"),
       QString::fromUtf8("The garden as solid silhouettes — no line at all, only the shape and the holes cut in it."),
       false, drawn(&cutPaperDrawing)},
      {"knockout", QString::fromUtf8("5 · Knockout tiles"),
       "The silhouette punched out of a filled squircle. The one pack where the selected tab is a block of green.",
       false, drawn(&knockoutDrawing)},
      {"civicHairline", QString::fromUtf8("6 · Civic hairline"),
       QString::fromUtf8("The conventional subjects — grid, camera, two people, a bust — outlined. The control: what "
                         "everybody else ships."),
       false, drawn(&civicDrawing)},
      {"shingle", QString::fromUtf8("7 · Shingle"),
       "Those same conventional subjects, filled fat and lit from the top so they sit on the bar like the clay tiles do.",
       true, drawn(&shingleDrawing)},
      {"bauhaus", QString::fromUtf8("8 · Bauhaus"),
       QString::fromUtf8("Circles, squares and arcs only. No subject survives — the four are told apart by composition."),
       false, drawn(&bauhausDrawing)},
      {"pixel", QString::fromUtf8("9 · Pixel"),
       "Nine by nine cells. Fights the clay everywhere else in the app, which is exactly why it's worth seeing.", false,
       drawn(&pixelDrawing)},
      {"systemFilled", QString::fromUtf8("10 · System filled"),
       "Stock SF Symbols, filled. Zero drawing cost, instantly legible, and belongs to no app in particular.", false,
       [](VTTabGlyphKind k) {
         // The names must cover the four kinds, since at() throws for a missing one.
         static const std::map<VTTabGlyphKind, const char *> names{{GlyphKind::habits, "square.grid.2x2.fill"},
                                                                   {GlyphKind::record, "record.circle.fill"},
                                                                   {GlyphKind::friends, "person.2.fill"},
                                                                   {GlyphKind::account, "person.crop.circle.fill"}};
         return TabPackArt(TabPackSymbol{QString::fromLatin1(names.at(k)), ui::Font::Weight::semibold});
       }},
  };
  return packs;
}

ui::View VTTabPackGlyph::body() const {
  const TabPackArt art = pack.art(kind);
  // The art's type picks the view. The last branch takes whatever is neither a symbol nor a
  // drawing, so a new art type would silently show the live glyph until it gets its own branch.
  ui::View glyph = std::visit(
      [&](const auto &a) -> ui::View {
        using A = std::decay_t<decltype(a)>;
        // The test has to be if constexpr: the name and weight exist on the symbol type alone, and
        // an ordinary if would not compile for the others.
        if constexpr (std::is_same_v<A, TabPackSymbol>) {
          // The font is smaller than the frame: at size 50 the symbol is set at 41 points in a 50
          // by 50 box, so it takes the same room as a drawn glyph.
          return ui::Image::system(a.name)
              .font(ui::Font::system(0.82 * size, a.weight))
              .foregroundStyle(VTTabGlyph::symbolStyle(isSelected))
              .frame(size, size);
        } else if constexpr (std::is_same_v<A, VTGlyphDrawing>) {
          return VTGlyphCanvas(a, VTTabGlyph::tintColors(isSelected), pack.shaded).frame(size, size);
        } else {
          VTTabGlyph live;
          live.kind = kind;
          live.isSelected = isSelected;
          live.pingCount = 0;
          live.size = size;
          return live;
        }
      },
      art);
  // Tying the animation to isSelected eases a change of selection and not other updates. The glyph
  // is hidden from accessibility, so a screen reader needs its label from elsewhere.
  return glyph.animation(ui::Animation::easeInOut(VTTabGlyph::selectionSeconds), isSelected).accessibilityHidden(true);
}

}  // namespace vantry
