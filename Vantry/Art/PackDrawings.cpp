/*
 * Draws thirty pack styles, each as a plain and a done picture of one small object centred on the
 * origin. The functions in the detail namespace take the object and variant and get its geometry
 * either by drawing with a PackPen or by collecting two paths through packObjectPaths, then add
 * frames, shadows, clips and textures. ObjectPackSpec::all ties those functions to titles in a
 * table built once, and callers reach the drawings through it. Changes to transform, clip or
 * opacity are made on copies of the context, so the caller's own stays as it was. Grids, dots and
 * shadow images are kept between frames in plain static maps and still images, which is why this
 * belongs on the main thread.
 */
#include "PackDrawings.h"

#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/PaperPalette.h"
#include "StylePalette.h"

#include "Kit/ColorHex.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <numbers>
#include <tuple>

namespace vantry {

// Scattered marks call this with arguments built from the loop index and fixed offsets, not from a
// random source. The same arguments return on each redraw, so specks hold still as long as the
// hash depends on its argument alone.
double packHash(double x) { return art::hash(x); }

namespace pack_drawings_detail {

// These pass on references, so the palette accessors must return colours that outlive the call.
const ui::Color &ink() { return PaperPalette::ink(); }
const ui::Color &sage() { return PaperPalette::leafGreen(); }
const ui::Color &gold() { return PaperPalette::gold(); }
const ui::Color &cream() { return PaperPalette::paperLight(); }
const ui::Color &stone() { return PaperPalette::backdrop(); }
const ui::Color &deepSage() { return StylePalette::deepSage(); }

// Joins are mitred here, unlike PackPen and drawPackMass, which round them. The cap can be changed
// because the pixel pack needs square ends.
ui::StrokeStyle lineStroke(double width, ui::LineCap cap = ui::LineCap::round) {
  return {width, cap, ui::LineJoin::miter, 10, {}, 0};
}

void drawObject(ui::GraphicsContext &g, int object, int variant, double s, PackPen pen) {
  drawPackObject(g, object, variant, pen, s);
}

// The object with a pen, in a copy of the context scaled about the origin.
void drawScaledObject(ui::GraphicsContext &g, double factor, int object, int variant, double s, PackPen pen) {
  // The scale acts on the context, so the pen width shrinks with the shape: a width of 1.9 at
  // factor 0.82 comes out near 1.56. Passing a smaller s instead would leave the width alone.
  ui::GraphicsContext c = g;
  c.scaleBy(factor, factor);
  drawPackObject(c, object, variant, pen, s);
}

// The plain state of the packs that have no frame of their own. Opacity and width match the pen in
// framedFaint, so framed and unframed plain objects look alike apart from scale. The last argument
// is unused here and in the other drawings; it keeps their signatures alike for the table.
void faint(ui::GraphicsContext &g, int object, int variant, double s, double) {
  drawPackLineArt(g, object, variant, s, 0.28, 2.4);
}

// For s = 50 this runs from -66 to 66 on both axes, a side of 132.
QRectF square132(double s) { return {-1.32 * s, -1.32 * s, 2.64 * s, 2.64 * s}; }
ui::Path circle(double r) { return ui::Path::ellipse({-r, -r, 2 * r, 2 * r}); }
ui::Path continuous(const QRectF &r, double corner) {
  return ui::Path::roundedRect(r, corner, ui::RoundedCornerStyle::continuous);
}

// A faint frame, then the faint object shrunk inside it.
void framedFaint(ui::GraphicsContext &g, const ui::Path &frame, double frameOpacity, const ui::StrokeStyle &stroke,
                 double factor, int object, int variant, double s) {
  // The frame is stroked in the caller's scale and only the object shrinks, so the frame's width
  // stays exactly as asked.
  g.stroke(frame, ink().opacity(frameOpacity), stroke);
  drawScaledObject(g, factor, object, variant, s, {.color = ink().opacity(0.28), .lineWidth = 2.4});
}

// Butt caps keep a dash at its stated length, which the stitched and perforated strokes rely on;
// round or square caps would eat into the gaps.
ui::StrokeStyle plainStroke(double width) { return {width, ui::LineCap::butt, ui::LineJoin::miter, 10, {}, 0}; }

// --- 1 to 5 ---

void monolineDone(ui::GraphicsContext &g, int o, int v, double s, double) { drawPackLineArt(g, o, v, s, 0.95, 2.8); }

void filledGlyphDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  drawPackMass(g, o, v, s, ink().opacity(0.9), 2.2);
}

void twoToneDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  drawObject(g, o, v, s, {.color = ink().opacity(0.95), .lineWidth = 2.4, .fill = ink().opacity(0.14)});
}

void badgePlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  // Uses the same radius and factor as badgeDone, so the object keeps its place and size when the
  // state changes. The inverse badge shares this plain drawing, so a change here shows in both
  // packs.
  framedFaint(g, circle(1.42 * s), 0.16, plainStroke(1), 0.82, o, v, s);
}

void badgeDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  g.fill(circle(1.42 * s), deepSage());
  drawScaledObject(g, 0.82, o, v, s, {.color = cream(), .lineWidth = 1.9});
}

void tilePlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  framedFaint(g, continuous(square132(s), 0.6 * s), 0.15, plainStroke(1), 0.78, o, v, s);
}

void tileDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const ui::Path tile = continuous(square132(s), 0.6 * s);
  // The shadow has to go down before the tile that covers most of it. Its drop of 3 is a fixed
  // distance and does not grow with s.
  g.fill(tile.offsetBy(0, 3), ink().opacity(0.18));
  g.fill(tile, deepSage());
  drawScaledObject(g, 0.78, o, v, s, {.color = cream(), .lineWidth = 2.0});
}

// --- 6 to 10 ---

void longShadowDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const QRectF box = square132(s);
  const ui::Path tile = continuous(box, 0.35 * s);
  // The object is made smaller through its size, not through the context, so the line width of 2.2
  // below is not reduced.
  const double object = 0.82 * s;
  g.fill(tile, cream().opacity(0.75));
  // The fourteen faint layers of the shadow never change for an object and
  // size: kept as one image of the tile, then copied.
  // Whole pixels a point, so the page's growing cross-fade reuses one image.
  const double scale = std::max(1.0, std::ceil(art::canvasScale(g) - 1e-6));
  // The key folds objects outside 0 to 6 into 7 and variants outside 0 to 2 into 3, matching the
  // fallbacks of the object drawings. Object 9, variant 5 therefore shares its image with 7 and 3.
  // In the scale above, the 1e-6 stops a rounding error just over a whole number from asking for
  // the next larger image.
  const std::uint64_t key = std::hash<std::string>{}(
      QStringLiteral("pack-long-shadow/%1/%2/%3").arg(o >= 0 && o <= 6 ? o : 7).arg(v >= 0 && v <= 2 ? v : 3).arg(s).toStdString());
  const QImage &shadow = art::stillImage(key, box.size(), scale, g.environment(), [&](ui::GraphicsContext &c) {
    // Moves the box's top left corner to the image's origin, since the object is drawn around zero
    // and half of it would otherwise fall outside.
    c.translateBy(-box.left(), -box.top());
    c.clip(tile);
    // Steps are fixed distances, ending 30.8 right and down, and the tile clip cuts off what runs
    // past the edge. Opacity builds up with overlap: with an opaque ink, fourteen fills at 0.045
    // reach 1 - 0.955^14, about 0.48, so the shadow is darkest near the object and fades outward.
    for (int i = 1; i <= 14; ++i) {
      ui::GraphicsContext layer = c;
      layer.translateBy(2.2 * i, 2.2 * i);
      layer.opacity *= 0.045;
      drawPackMass(layer, o, v, object, ink(), 2.2);
    }
  });
  art::drawStill(g, shadow, scale, box);
  // The face at 0.82 s stays well inside the tile, so its clip would cut nothing.
  drawPackMass(g, o, v, object, ink().opacity(0.9), 2.2);
  // Stroked last so the outline stays whole over the edge where the shadow was clipped.
  g.stroke(tile, ink().opacity(0.25), 1);
}

// A stack whose order matters: shadow, cream border, sage body, ink outline. The border on closed
// shapes comes from drawing them 1.14 times larger about the origin; on open lines it also comes
// from width, 7 under 3, which leaves 2 of cream on each side.
void stickerDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  ui::GraphicsContext shadow = g;
  shadow.translateBy(2.5, 3.5);
  shadow.opacity *= 0.22;
  drawPackMass(shadow, o, v, 1.14 * s, ink(), 2.2);
  drawPackMass(g, o, v, 1.14 * s, cream(), 7);
  drawPackMass(g, o, v, s, deepSage(), 3);
  drawObject(g, o, v, s, {.color = ink().opacity(0.75), .lineWidth = 1.2});
}

void offRegisterDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  ui::GraphicsContext plate = g;
  plate.translateBy(3.2, -2.4);
  drawPackMass(plate, o, v, s, sage().opacity(0.55), 2.2);
  drawObject(g, o, v, s, {.color = ink().opacity(0.92), .lineWidth = 1.8});
}

void enamelPinPlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  framedFaint(g, circle(1.38 * s), 0.16, plainStroke(1.4), 0.76, o, v, s);
}

void enamelPinDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const double R = 1.38 * s;
  g.fill(circle(R), deepSage());
  g.stroke(circle(R), gold().opacity(0.95), 3);
  drawScaledObject(g, 0.76, o, v, s, {.color = cream(), .lineWidth = 1.9});
  ui::GraphicsContext gloss = g;
  gloss.rotate(ui::Angle{-0.5});
  // The highlight needs no clip. In the rotated frame its farthest point lies about 0.93 R from
  // the centre, so it stays on the disc; moving or widening it could push it over the rim.
  gloss.fill(ui::Path::ellipse({-0.55 * R, -0.85 * R, 0.75 * R, 0.26 * R}), ui::Color::white().opacity(0.35));
}

void softReliefDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  ui::GraphicsContext light = g;
  light.translateBy(0.8, 0.8);
  // The cream copy goes under the ink, so only a thin edge of it shows at the lower right.
  drawObject(light, o, v, s, {.color = cream().opacity(0.9), .lineWidth = 2.4});
  drawObject(g, o, v, s, {.color = ink().opacity(0.95), .lineWidth = 2.4});
}

// --- 11 to 15 ---

void frostedGlassPlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  framedFaint(g, continuous(square132(s), 0.45 * s), 0.12, plainStroke(1), 0.8, o, v, s);
}

void frostedGlassDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const QRectF box = square132(s);
  const ui::Path pane = continuous(box, 0.45 * s);
  g.fill(pane, ui::Color::white().opacity(0.3));
  g.stroke(pane, ui::Color::white().opacity(0.75), 1.6);
  ui::GraphicsContext clipped = g;
  clipped.clip(pane);
  ui::Path band;
  // A slanted band that overshoots the pane by 10 at its ends and relies on the clip for clean
  // edges. For s = 50 the corners are (-76, 6.6), (26.4, -76), (49.5, -76) and (-19.8, 76). The
  // clip sits on a copy, so the object drawn afterwards is not cut by it.
  band.addLines({{box.left() - 10, box.top() + 0.55 * box.height()},
                 {0.4 * box.right(), box.top() - 10},
                 {0.75 * box.right(), box.top() - 10},
                 {box.left() + 0.35 * box.width(), box.bottom() + 10}});
  band.closeSubpath();
  clipped.fill(band, ui::Color::white().opacity(0.25));
  drawScaledObject(g, 0.8, o, v, s, {.color = ink().opacity(0.85), .lineWidth = 1.8});
}

void pixelPlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  // Written as a negation so that NaN is turned away along with zero and negative sizes.
  if (!(s > 0)) return;
  const double m = 0.17 * s;
  for (const QRectF &cell : pixelPackCells(o, v, s, true)) g.fill(ui::Path(cell), ink().opacity(0.18));
  // Square caps lengthen each dash by a quarter of m at both ends. With a dash and gap of m, the
  // eye sees marks of 1.5 m with 0.5 m between them.
  ui::StrokeStyle dashed = lineStroke(m / 2, ui::LineCap::square);
  dashed.dash = {m, m};
  g.stroke(packObjectPaths(o, v, s).lines, ink().opacity(0.18), dashed);
}

void pixelDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  if (!(s > 0)) return;
  ui::Path cells;
  for (const QRectF &cell : pixelPackCells(o, v, s, false)) cells.addRect(cell);
  g.fill(cells, ink().opacity(0.9));
  // The width is nine tenths of the cell pitch, so open lines look as heavy as the cells: for s =
  // 50, 7.65 beside cells 7.5 wide.
  g.stroke(packObjectPaths(o, v, s).lines, ink().opacity(0.9), lineStroke(0.9 * 0.17 * s, ui::LineCap::square));
}

void sprayStencilPlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  drawObject(g, o, v, s, {.color = ink().opacity(0.22), .lineWidth = 1.1, .dash = {5, 3}});
}

void sprayStencilDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  drawPackMass(g, o, v, s, ink().opacity(0.82), 2.2);
  ui::Path dots;
  for (int i = 0; i < 46; ++i) {
    // One index feeds three hashes with different offsets, which keeps angle, distance and size
    // from moving together. For a hash between 0 and 1, the dots land 1.05 s to 1.4 s from the
    // centre and measure 0.8 to 2.2 across.
    const double k = 127.1 * i;
    const double a = packHash(k + 44043.21) * 2 * std::numbers::pi;
    const double r = (packHash(k + 44791.29) * 0.35 + 1.05) * s;
    const double d = packHash(k + 45227.67) * 1.4 + 0.8;
    dots.addEllipse({r * std::sin(a), -r * std::cos(a), d, d});
  }
  g.fill(dots, ink().opacity(0.18));
}

void engravingDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const PackObjectPaths paths = packObjectPaths(o, v, s);
  ui::GraphicsContext clipped = g;
  // Rules run the full width of the object area and are cut to the closed shapes by this clip. The
  // outlines are stroked on the unclipped context, or the outer half of their width would be lost.
  clipped.clip(paths.shapes);
  ui::Path rules;
  for (double y : engravingRuleHeights(s)) {
    rules.move({-1.2 * s, y});
    rules.addLine({1.2 * s, y});
  }
  clipped.stroke(rules, ink().opacity(0.72), 1);
  g.stroke(paths.shapes, ink().opacity(0.85), 1.2);
  g.stroke(paths.lines, ink().opacity(0.85), lineStroke(1.2));
}

// The dots of "Halftone" done, kept per (object, variant, size): the grid
// tests some 256 cell centres against the object.
ui::Path halftoneDots(int o, int v, double s) {
  // Sizes that are not positive must be refused before this point, as halftoneDone does: a NaN in
  // the key would break the map's ordering.
  static std::map<std::tuple<int, int, double>, ui::Path> kept;
  const auto key = std::make_tuple(o >= 0 && o <= 6 ? o : 7, v >= 0 && v <= 2 ? v : 3, s);
  if (const auto it = kept.find(key); it != kept.end()) return it->second;
  const ui::Path shapes = packObjectPaths(o, v, s).shapes;
  const double l = 0.14 * s;
  ui::Path dots;
  for (double y : packGridRange(-1.1 * s, 1.1 * s, l)) {
    // t grows from 0 in the top row, and the radius grows with it. For s = 50 a cell is 7 wide,
    // and the radius goes from 1.05 in the first row to about 3.32 in the last, where t is about
    // 0.95.
    const double t = (y + 1.1 * s) / (2.2 * s);
    const double r = (0.68 * t + 0.3) * l / 2;
    for (double x : packGridRange(-1.1 * s, 1.1 * s, l)) {
      const QPointF c(x + l / 2, y + l / 2);
      if (shapes.contains(c)) dots.addEllipse({c.x() - r, c.y() - r, 2 * r, 2 * r});
    }
  }
  // A size that animates would add an entry for each step, so the whole map is dropped once it
  // passes 512. Results are returned as copies, so clearing does not disturb paths already handed
  // out.
  if (kept.size() > 512) kept.clear();
  kept.emplace(key, dots);
  return dots;
}

void halftoneDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  if (!(s > 0)) return;
  const PackObjectPaths paths = packObjectPaths(o, v, s);
  // The dots never touch one another (radius below half a cell), so one kept
  // image of them at 0.88 lands as the dots themselves would.
  const QRectF box(-1.2 * s, -1.2 * s, 2.4 * s, 2.4 * s);
  const double scale = std::max(1.0, std::ceil(art::canvasScale(g) - 1e-6));
  const std::uint64_t key = std::hash<std::string>{}(
      QStringLiteral("pack-halftone/%1/%2/%3").arg(o >= 0 && o <= 6 ? o : 7).arg(v >= 0 && v <= 2 ? v : 3).arg(s).toStdString());
  const QImage &dots = art::stillImage(key, box.size(), scale, g.environment(), [&](ui::GraphicsContext &c) {
    c.translateBy(-box.left(), -box.top());
    c.fill(halftoneDots(o, v, s), ink().opacity(0.88));
  });
  art::drawStill(g, dots, scale, box);
  g.stroke(paths.lines, ink().opacity(0.8), lineStroke(1.6));
  g.stroke(paths.shapes, ink().opacity(0.5), 0.8);
}

// --- 16 to 20 ---

void technicalCardPlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  drawObject(g, o, v, s, {.color = sage().opacity(0.45), .lineWidth = 1, .dash = {4, 3}});
}

void technicalCardDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const QRectF box = square132(s);
  g.fill(continuous(box, 0.18 * s), colorFromHex(u"55663F"));
  drawScaledObject(g, 0.8, o, v, s, {.color = cream().opacity(0.95), .lineWidth = 1.5});
  ui::Path crosses;
  // Marks sit 8 in from each corner with arms of 4, whatever the size of the plate.
  for (const QPointF c : {QPointF(box.left() + 8, box.top() + 8), QPointF(box.right() - 8, box.top() + 8),
                          QPointF(box.left() + 8, box.bottom() - 8), QPointF(box.right() - 8, box.bottom() - 8)}) {
    ui::Path cross;
    cross.move({c.x() - 4, c.y()});
    cross.addLine({c.x() + 4, c.y()});
    cross.move({c.x(), c.y() - 4});
    cross.addLine({c.x(), c.y() + 4});
    g.stroke(cross, cream().opacity(0.5), 0.8);
  }
}

void woodcutDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const PackObjectPaths paths = packObjectPaths(o, v, s);
  g.fill(paths.shapes, ink());
  ui::StrokeStyle gouged = plainStroke(2.6);
  // The dashed stroke straddles the outline, so its outer 1.3 stands beyond the solid fill and the
  // gaps leave small nicks along the edge.
  gouged.dash = {8, 2.5};
  g.stroke(paths.shapes, ink(), gouged);
  ui::GraphicsContext clipped = g;
  clipped.clip(paths.shapes);
  ui::Path gouges;
  for (int i = 0; i <= 4; ++i) {
    const double y = 0.4 * s * i - 0.8 * s;
    gouges.move({-1.1 * s, y});
    gouges.addQuadCurve({1.1 * s, y + 0.1 * s}, {0, y - 0.12 * s});
  }
  // The gouges are painted in the backdrop colour, not cut out, so they pass for bare paper only
  // on a background of that colour. The same goes for the rubber stamp's voids and the postage
  // holes.
  clipped.stroke(gouges, stone(), 1.8);
  g.stroke(paths.lines, ink(), lineStroke(2.6));
}

void inverseBadgeDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  g.fill(circle(1.42 * s), ink().opacity(0.9));
  drawScaledObject(g, 0.78, o, v, s, {.color = stone(), .lineWidth = 1.9});
}

void gildedGradientDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const PackObjectPaths paths = packObjectPaths(o, v, s);
  // One gradient spans fixed heights, -1.1 s to 1.1 s, and serves both paths, so a line and a
  // shape at the same height take the same colour.
  const ui::ShapeStyle shading =
      ui::ShapeStyle::linear(ui::Gradient{deepSage(), gold()}, QPointF(0, -1.1 * s), QPointF(0, 1.1 * s));
  g.fill(paths.shapes, shading);
  g.stroke(paths.lines, shading, lineStroke(2.2));
  g.stroke(paths.shapes, ink().opacity(0.55), 1);
}

void rubberStampDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  ui::GraphicsContext r = g;
  // The tilt comes before any drawing, so the object and its voids turn together.
  r.rotate(ui::Angle{-0.07});
  const PackObjectPaths paths = packObjectPaths(o, v, s);
  r.fill(paths.shapes, ink().opacity(0.72));
  r.stroke(paths.lines, ink().opacity(0.72), lineStroke(2.2));
  ui::Path voids;
  for (int i = 0; i < 26; ++i) {
    const double k = 127.1 * i;
    const double x = packHash(k + 47160.21) * 2.1 * s - 1.05 * s;
    const double y = packHash(k + 47970.63) * 2.1 * s - 1.05 * s;
    const double d = packHash(k + 48531.69) * 4 + 2;
    voids.addEllipse({x, y, d, d});
  }
  r.fill(voids, stone());
}

// --- 21 to 25 ---

void isometricDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  // The six steps sit behind the face, from (5.4, 6.6) down to (0.9, 1.1). They must come first,
  // or the dark side would cover the sage front.
  for (int b = 6; b >= 1; --b) {
    ui::GraphicsContext c = g;
    c.translateBy(0.9 * b, 1.1 * b);
    drawPackMass(c, o, v, s, ink().opacity(0.78), 2.2);
  }
  drawPackMass(g, o, v, s, deepSage(), 2.2);
  drawObject(g, o, v, s, {.color = cream().opacity(0.9), .lineWidth = 1});
}

void wireHaloDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  // Widest and faintest first, so the wire ends on top. The two halos reach 2.6 and 0.85 past each
  // side of it.
  drawPackLineArt(g, o, v, s, 0.12, 8);
  drawPackLineArt(g, o, v, s, 0.28, 4.5);
  drawPackLineArt(g, o, v, s, 0.95, 2.8);
}

void patchPlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  framedFaint(g, packPatchOutline(1.4 * s, 3 * o + v), 0.14, plainStroke(1), 0.78, o, v, s);
}

void patchDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  // The phase must match the one in patchPlain, or the edge would change shape between states.
  // Variant 3 of one object shares its phase with variant 0 of the next: object 0, variant 3 and
  // object 1, variant 0 both give 3.
  const double phase = 3 * o + v;
  g.fill(packPatchOutline(1.4 * s, phase), cream().opacity(0.85));
  ui::StrokeStyle stitch = plainStroke(1.6);
  stitch.dash = {3, 2.5};
  // The same phase at a smaller radius gives the same wavy outline scaled down, so the stitches
  // follow the edge.
  g.stroke(packPatchOutline(1.31 * s, phase), deepSage(), stitch);
  drawScaledObject(g, 0.78, o, v, s, {.color = deepSage(), .lineWidth = 1.9, .fill = sage().opacity(0.35)});
}

void heavyweightDone(ui::GraphicsContext &g, int o, int v, double s, double) { drawPackLineArt(g, o, v, s, 0.92, 3.4); }

QRectF cameoOval(double s) { return {-1.15 * s, -1.45 * s, 2.3 * s, 2.9 * s}; }

void cameoPlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  framedFaint(g, ui::Path::ellipse(cameoOval(s)), 0.15, plainStroke(1.2), 0.72, o, v, s);
}

void cameoDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const ui::Path oval = ui::Path::ellipse(cameoOval(s));
  g.fill(oval, cream().opacity(0.9));
  g.stroke(oval, gold().opacity(0.9), 2.4);
  g.stroke(ui::Path::ellipse(cameoOval(s).adjusted(4, 4, -4, -4)), gold().opacity(0.45), 0.9);
  ui::GraphicsContext c = g;
  // The clip is set before the scale. Afterwards the oval would shrink by 0.72 too and cut into
  // the object.
  c.clip(oval);
  c.scaleBy(0.72, 0.72);
  drawPackMass(c, o, v, s, ink().opacity(0.85), 2.2);
}

// --- 26 to 30 ---

void postagePlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  ui::StrokeStyle dashed = plainStroke(1);
  dashed.dash = {2, 4};
  framedFaint(g, ui::Path(square132(s)), 0.13, dashed, 0.74, o, v, s);
}

void postageDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const QRectF stamp = square132(s);
  g.fill(ui::Path(stamp), cream().opacity(0.9));
  const double d = 0.11 * s;
  ui::Path holes;
  // Centres lie on the stamp's edge, so half of each hole falls outside and the inner half bites
  // into the paper.
  for (const QPointF c : postageHoleCentres(s)) holes.addEllipse({c.x() - d / 2, c.y() - d / 2, d, d});
  g.fill(holes, stone());
  g.stroke(ui::Path(stamp.adjusted(0.2 * s, 0.2 * s, -0.2 * s, -0.2 * s)), ink().opacity(0.35), 0.9);
  ui::GraphicsContext c = g;
  c.scaleBy(0.68, 0.68);
  drawPackMass(c, o, v, s, deepSage(), 2.2);
}

void reflectionDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  drawPackMass(g, o, v, s, ink().opacity(0.9), 2.2);
  ui::GraphicsContext mirror = g;
  // Translate, then flip: a point at y lands at 2.5 s - y, so 1.0 s goes to 1.5 s and the fold is
  // at 1.25 s, just above the water line. In the other order the shift would be flipped as well
  // and send the mirror upward.
  mirror.translateBy(0, 2.5 * s);
  mirror.scaleBy(1, -1);
  mirror.opacity *= 0.16;
  drawPackMass(mirror, o, v, s, ink(), 2.2);
  ui::Path water;
  water.move({-1.15 * s, 1.28 * s});
  water.addLine({1.15 * s, 1.28 * s});
  g.stroke(water, ink().opacity(0.25), 0.8);
}

void goldLeafDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const PackObjectPaths paths = packObjectPaths(o, v, s);
  g.fill(paths.shapes, gold().opacity(0.85));
  g.stroke(paths.lines, gold().opacity(0.9), lineStroke(2.2));
  ui::GraphicsContext clipped = g;
  // Flecks are scattered over the whole square and kept to the leaf by this clip; the ink outline
  // follows on the unclipped context, over their cut ends.
  clipped.clip(paths.shapes);
  ui::Path flecks;
  for (int i = 0; i < 22; ++i) {
    const double k = 127.1 * i;
    const double x = packHash(k + 50277.21) * 2.1 * s - 1.05 * s;
    const double y = packHash(k + 51025.29) * 2.1 * s - 1.05 * s;
    flecks.addEllipse({x, y, 3, 2});
  }
  clipped.fill(flecks, colorFromHex(u"8F6B22").opacity(0.5));
  g.stroke(paths.shapes, ink().opacity(0.6), 1.1);
}

void cutPaperDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  ui::GraphicsContext under = g;
  under.translateBy(0, 3.5);
  drawPackMass(under, o, v, 1.06 * s, cream().opacity(0.95), 2.2);
  drawPackMass(g, o, v, s, deepSage(), 2.2);
  ui::GraphicsContext knife = g;
  // Multiplies with the pen's own 0.7, so the knife line shows at about 0.28.
  knife.opacity *= 0.4;
  drawObject(knife, o, v, s, {.color = ink().opacity(0.7), .lineWidth = 0.7});
}

void miniaturePlain(ui::GraphicsContext &g, int o, int v, double s, double) {
  framedFaint(g, continuous(square132(s), 4), 0.15, plainStroke(1), 0.72, o, v, s);
}

void miniatureDone(ui::GraphicsContext &g, int o, int v, double s, double) {
  const QRectF box = square132(s);
  const ui::Path frame = continuous(box, 4);
  g.fill(frame, sage().opacity(0.3));
  g.stroke(frame, ink().opacity(0.7), 1.8);
  g.stroke(continuous(box.adjusted(5, 5, -5, -5), 2), gold().opacity(0.7), 1);
  drawScaledObject(g, 0.72, o, v, s, {.color = ink().opacity(0.88), .lineWidth = 1.7});
}

}  // namespace pack_drawings_detail

void drawPackLineArt(ui::GraphicsContext &g, int object, int variant, double s, double opacity, double lineWidth) {
  using namespace pack_drawings_detail;  // in the body: the Art sources are built as unity files
  drawPackObject(g, object, variant, {.color = ink().opacity(opacity), .lineWidth = lineWidth}, s);
}

// Closed shapes get the fill plus a stroke of 1, so they grow by half a unit all round; lineWidth
// affects only the open lines. With a translucent colour the fill and the inner half of that
// stroke overlap and leave a slightly denser rim.
void drawPackMass(ui::GraphicsContext &g, int object, int variant, double s, const ui::Color &color, double lineWidth) {
  using namespace pack_drawings_detail;
  const PackObjectPaths paths = packObjectPaths(object, variant, s);
  g.fill(paths.shapes, color);
  g.stroke(paths.shapes, color, 1);
  g.stroke(paths.lines, color, ui::StrokeStyle{lineWidth, ui::LineCap::round, ui::LineJoin::round, 10, {}, 0});
}

ui::Path packPatchOutline(double radius, double phase) {
  using namespace pack_drawings_detail;
  ui::Path path;
  for (int i = 0; i <= 48; ++i) {
    const double theta = i / 48.0 * 2 * std::numbers::pi;
    // The wave counts 3 and 5 are whole numbers, so the radius at a full turn equals the one at
    // the start and the outline closes without a step. The factor stays within 0.92 and 1.08, so a
    // radius of 1.4 s reaches at most about 1.51 s.
    const double m = 1 + 0.05 * std::sin(3 * theta + 1.9 * phase) + 0.03 * std::sin(5 * theta + phase);
    const QPointF p(radius * m * std::sin(theta), -radius * m * std::cos(theta));
    if (i == 0) path.move(p);
    else path.addLine(p);
  }
  path.closeSubpath();
  return path;
}

std::vector<double> packGridRange(double a, double b, double d) {
  using namespace pack_drawings_detail;
  std::vector<double> values;
  // A step that is zero, negative or NaN, or an end that is not finite, gives an empty list;
  // without this the loop below might not end.
  if (!(d > 0) || !std::isfinite(a) || !std::isfinite(b)) return values;
  for (int k = 0;; ++k) {
    // Multiplying from the start, instead of adding d repeatedly, keeps rounding errors from
    // piling up. The upper end is included when hit exactly. From -55 to 55 by 8.5 this gives 13
    // values, the last being 47.
    const double v = a + k * d;
    if (v > b) break;
    values.push_back(v);
  }
  return values;
}

std::vector<QRectF> pixelPackCells(int object, int variant, double s, bool sparse) {
  using namespace pack_drawings_detail;
  // Has to come before the map lookup, since a NaN size could not be ordered as a key.
  if (!(s > 0)) return {};
  // Kept per (object, variant, size, sparse): the page asks every frame.
  static std::map<std::tuple<int, int, double, bool>, std::vector<QRectF>> kept;
  const auto key = std::make_tuple(object >= 0 && object <= 6 ? object : 7, variant >= 0 && variant <= 2 ? variant : 3,
                                   s, sparse);
  if (const auto it = kept.find(key); it != kept.end()) return it->second;
  const ui::Path shapes = packObjectPaths(object, variant, s).shapes;
  const double m = 0.17 * s;
  std::vector<QRectF> cells;
  int count = 0;
  const std::vector<double> range = packGridRange(-1.1 * s, 1.1 * s, m);
  for (double y : range) {
    for (double x : range) {
      // The count runs on across rows and also over cells that are skipped. A row has 13 cells at
      // any size (2.2 / 0.17 is about 12.9), and because that is odd, taking each second cell
      // gives a checkerboard. A cell size that made the rows even would give vertical stripes.
      const bool tested = !sparse || count % 2 == 0;
      ++count;
      // The centre of the full cell decides, but the stored square is inset by 0.5 on each side,
      // leaving a gap of 1 between neighbours. For s = 50 the pitch is 8.5 and the square 7.5.
      if (tested && shapes.contains({x + m / 2, y + m / 2})) cells.push_back({x + 0.5, y + 0.5, m - 1, m - 1});
    }
  }
  if (kept.size() > 512) kept.clear();
  kept.emplace(key, cells);
  return cells;
}

// The spacing is fixed, so a larger object gets more rules instead of wider gaps: s = 50 gives 42
// of them, from -57.5 to about 57.3.
std::vector<double> engravingRuleHeights(double s) { return packGridRange(-1.15 * s, 1.15 * s, 2.8); }

std::vector<QPointF> postageHoleCentres(double s) {
  using namespace pack_drawings_detail;
  const QRectF stamp = square132(s);
  // Eight steps a side, 0.33 s each. The corners come from both the horizontal and the vertical
  // pairs, so they are listed twice: 36 entries for 32 places.
  const double step = stamp.width() / 8;
  std::vector<QPointF> centres;
  for (int i = 0; i <= 8; ++i) {
    centres.push_back({stamp.left() + i * step, stamp.top()});
    centres.push_back({stamp.left() + i * step, stamp.bottom()});
    // The last side hole lands on the bottom edge up to rounding.
    if (stamp.top() + i * step > stamp.bottom() + 1e-9 * std::abs(s)) continue;
    centres.push_back({stamp.left(), stamp.top() + i * step});
    centres.push_back({stamp.right(), stamp.top() + i * step});
  }
  return centres;
}

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid.
const std::vector<ObjectPackSpec> &ObjectPackSpec::all() {
  using namespace pack_drawings_detail;
  static const std::vector<ObjectPackSpec> packs = [] {
    struct Row {
      const char *title;
      const char *subtitle;
      PackDrawing plain;
      PackDrawing done;
    };
    const Row rows[] = {
        {"Monoline", "clean even-weight line; done doubles its stroke", faint, monolineDone},
        {"Filled glyph", "outline to solid mass, the classic pair", faint, filledGlyphDone},
        {"Two-tone", "ink line over a sage body when done", faint, twoToneDone},
        {"The badge", "done fills its circle sage, icon in cream", badgePlain, badgeDone},
        {"The tile", "an app-icon squircle that colors when done", tilePlain, tileDone},
        {"Long shadow", "flat-design tile, shadow marching to the corner", tilePlain, longShadowDone},
        {"The sticker", "thick cream border, drop shadow, sage body", faint, stickerDone},
        {"Off-register", "a sage plate printed slightly out of true", faint, offRegisterDone},
        {"Enamel pin", "gold-rimmed, glossy, glinting when done", enamelPinPlain, enamelPinDone},
        {"Soft relief", "pressed into a raised pillow of paper", faint, softReliefDone},
        {"Frosted glass", "a pane with a light band, ink behind it", frostedGlassPlain, frostedGlassDone},
        {"Pixel", "coarse cells; done resolves the full bitmap", pixelPlain, pixelDone},
        {"Spray stencil", "cut lines; done sprays solid with overspray", sprayStencilPlain, sprayStencilDone},
        {"The engraving", "banknote rule-work filling the form", faint, engravingDone},
        {"Halftone", "newspaper dots, heavier toward the foot", faint, halftoneDone},
        {"Technical card", "a deep sage plate with registration marks", technicalCardPlain, technicalCardDone},
        {"Woodcut", "carved black mass with gouges of paper", faint, woodcutDone},
        {"Inverse badge", "done knocks the icon out of a dark circle", badgePlain, inverseBadgeDone},
        {"Gilded gradient", "sage rising into gold through the form", faint, gildedGradientDone},
        {"Rubber stamp", "tilted, inked unevenly, unmistakably done", faint, rubberStampDone},
        {"Isometric", "the object lifts on a stepped dark side", faint, isometricDone},
        {"Wire & halo", "a sage wire glowing softly in daylight", faint, wireHaloDone},
        {"The patch", "embroidered on cream with an overlock stitch", patchPlain, patchDone},
        {"Heavyweight", "nothing but a triple-weight stroke", faint, heavyweightDone},
        {"The cameo", "an ink profile set in a gold-rimmed oval", cameoPlain, cameoDone},
        {"Postage", "a perforated stamp, franked by the day", postagePlain, postageDone},
        {"The reflection", "the solid object over its still water", faint, reflectionDone},
        {"Gold leaf", "laid gold with flecks where the leaf broke", faint, goldLeafDone},
        {"Cut paper", "sage over a cream under-sheet, knife-edged", faint, cutPaperDone},
        {"The miniature", "framed twice, washed sage, kept small", miniaturePlain, miniatureDone},
    };
    std::vector<ObjectPackSpec> list;
    int id = 1;
    for (const Row &row : rows) {
      // Ids follow row order from 1, and the fourth value cycles 0 to 3 with them: the sixth row
      // gets id 6 and (6 - 1) % 4 = 1. Inserting or moving a row therefore changes both for the
      // rows after it; new packs are least disruptive at the end.
      list.push_back({id, QString::fromUtf8(row.title), QString::fromUtf8(row.subtitle), (id - 1) % 4,
                      {row.plain, row.done}});
      ++id;
    }
    return list;
  }();
  return packs;
}

}  // namespace vantry
