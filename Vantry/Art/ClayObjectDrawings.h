// The clay objects painted in code: footprints, bed, dumbbell, phone, pencil,
// book, toothbrush and a leafy sprig, each built of flat clay pieces washed
// with the habit's colour as its progress grows. Also the clay palette the
// labs share.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"

#include <QSizeF>

namespace vantry {

const ui::Color &claySage();     // 91A37E, the labs' habit colour
const ui::Color &clayOutline();  // 5B674B
const ui::Color &clayBody();     // D5D6D1
const ui::Color &clayShadow();   // 6B6558

// How one drawing is placed on its canvas: its scale is min(w, h) × 0.36 ×
// `sizeFactor`, and its origin sits `drop` scales below the centre.
struct ClayObjectPlacement {
  double sizeFactor = 1;
  double drop = 0;
};
ClayObjectPlacement clayObjectPlacement(HabitObjectKind kind);

// What the clay pieces of one drawing share: the habit's colour and the scale.
struct ClayPen {
  ui::Color color;
  double s = 1;
  double lineWidth() const;
};

// One clay piece: a faint offset shadow, the pale body, a wash of the habit's
// colour at `level` and the outline.
void paintClayPiece(ui::GraphicsContext &g, const ClayPen &pen, const ui::Path &path, double level);

// The level of stepped piece `i` of `n` at progress `c`: done, in progress, or `dark`.
double clayStepLevel(int i, int n, double c, double tone, double dark);

// Paints `kind`'s object on a canvas of `size` at progress `c` (clamped by the
// caller). `other`, meal prep, water, protein and supplements have no drawing.
void drawClayObject(ui::GraphicsContext &g, QSizeF size, HabitObjectKind kind, const ui::Color &color, double c);

}  // namespace vantry
