// The thirty packs of the packs gallery: each a plain drawing (not done) and a
// done drawing of the pack art's objects, and the table that names them.
// Every drawing is centred on the context's origin at icon size s; the page
// has already moved the context to the slot and set the cross-fade.
#pragma once

#include "Art/PackArt.h"

#include <QString>

#include <vector>

namespace vantry {

using PackDrawing = void (*)(ui::GraphicsContext &g, int object, int variant, double s, double time);

struct PackStyle {
  PackDrawing plain = nullptr;
  PackDrawing done = nullptr;
};

struct ObjectPackSpec {
  int id = 0;  // 1...30
  QString title;
  QString subtitle;
  int variant = 0;  // (id − 1) mod 4
  PackStyle style;

  // The thirty packs in order, made once.
  static const std::vector<ObjectPackSpec> &all();
};

// Shared pieces of the pack drawings.
double packHash(double x);
void drawPackLineArt(ui::GraphicsContext &g, int object, int variant, double s, double opacity, double lineWidth);
void drawPackMass(ui::GraphicsContext &g, int object, int variant, double s, const ui::Color &color, double lineWidth);
ui::Path packPatchOutline(double radius, double phase);

// The values a, a + d, a + 2d … up to b (b itself when reached exactly);
// empty unless d > 0.
std::vector<double> packGridRange(double a, double b, double d);
// The cells of "Pixel" that are filled: the inside ones, or with `sparse`
// only those whose running count over every visited cell is even. Nothing
// for a size of 0 or less.
std::vector<QRectF> pixelPackCells(int object, int variant, double s, bool sparse);
// The heights of "The engraving"'s rules (2.8 points apart at every size).
std::vector<double> engravingRuleHeights(double s);
// The hole centres of "Postage" done, the corners twice.
std::vector<QPointF> postageHoleCentres(double s);

}  // namespace vantry
