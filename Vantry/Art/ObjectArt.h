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
