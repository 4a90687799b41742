// The path primitives of the small object drawings: each object's closed
// shapes, lines and bounding box, centred on the origin in multiples of a unit
// size s (y downward). They choose no colours and draw nothing. Pure; any thread.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Path.h"

#include <QRectF>

#include <optional>
#include <vector>

namespace vantry {

// Points, rectangles and lines in multiples of a unit size s: the object
// drawings' coordinates.
struct ObjectUnit {
  double s;
  QPointF operator()(double x, double y) const { return {x * s, y * s}; }
  QRectF rect(double x, double y, double w, double h) const { return {x * s, y * s, w * s, h * s}; }
  ui::Path rounded(double x, double y, double w, double h, double r) const {
    return ui::Path::roundedRect(rect(x, y, w, h), r * s);
  }
  ui::Path line(double x0, double y0, double x1, double y1) const { return segment((*this)(x0, y0), (*this)(x1, y1)); }
  static ui::Path segment(QPointF a, QPointF b) {
    ui::Path p;
    p.move(a);
    p.addLine(b);
    return p;
  }
};

struct ObjectArt {
  std::vector<ui::Path> fills;    // closed shapes, in drawing order
  std::vector<ui::Path> strokes;  // lines and outlines, in drawing order
  QRectF bounds;                  // the box the drawing occupies, with a small margin
};

ObjectArt shoeArt(double s);        // heel left, toe right
ObjectArt bedArt(double s);         // headboard left
ObjectArt sneakerArt(double s);     // heel left
ObjectArt phoneArt(double s);       // upright
ObjectArt pencilArt(double s);      // point right
ObjectArt bookArt(double s);        // open, spine at x = 0
ObjectArt toothbrushArt(double s);  // head right, bristles up

// The object of a habit kind: walk a shoe, sleep a bed, exercise a sneaker,
// tech use a phone, writing a pencil, reading a book, brushing a toothbrush;
// the other kinds have none.
std::optional<ObjectArt> objectArt(HabitObjectKind kind, double s);

}  // namespace vantry
