// Antialiased shapes drawn again from kept pixels. Qt rasterises a path anew
// on every fill (tens of microseconds for a shape a few dozen points across at
// 2x, most of a canvas's frame), while the pixels of a shape filled with one
// colour depend only on its outline, its colour and where it falls between
// device pixels. A shape met a second time with the same outline, colour,
// pen, opacity, scale and place between pixels is laid down from the picture
// made then, pixel for pixel what Qt would paint. Internal: DisplayList's
// replay draws through it.
#pragma once

class QBrush;
class QPainter;
class QPainterPath;
class QPen;

namespace ui::shape_sprites {

// Draws the path filled with `brush` (or stroked with `pen`) from kept
// pixels; false when it cannot (the caller paints it as usual).
bool fill(QPainter &painter, const QPainterPath &path, const QBrush &brush);
bool stroke(QPainter &painter, const QPainterPath &path, const QPen &pen);

// A clip path set on the painter blends its soft edge with each fill's own
// coverage: while the kit has one set on this thread, shapes are rasterised.
class PathClip {
 public:
  PathClip();
  ~PathClip();
  PathClip(const PathClip &) = delete;
  PathClip &operator=(const PathClip &) = delete;
};

// Pictures kept now (tests).
int keptCount();

}  // namespace ui::shape_sprites
