// The mascot's own outlines, all from vector paths: the body, a sleeping eye,
// the mouth, a tear and a sparkle, and the gloss laid over the body.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

namespace shingles {

// An ellipse 0.84 by 0.76 of the smaller side, centred.
struct TobbinShingleShape : ui::ShapeOf<TobbinShingleShape> {
  ui::Path path(const QRectF &r) const override;
};

// An open arch bulging up to the top edge; meant to be stroked.
struct TobbinClosedEye : ui::ShapeOf<TobbinClosedEye> {
  ui::Path path(const QRectF &r) const override;
};

// Smiling: a closed D-shape hanging from the top edge; otherwise an open frown.
struct TobbinMouth : ui::ShapeOf<TobbinMouth> {
  bool smiling = true;
  explicit TobbinMouth(bool smiling = true) : smiling(smiling) {}
  ui::Path path(const QRectF &r) const override;
};

// A drop with its tip at the top.
struct TobbinTear : ui::ShapeOf<TobbinTear> {
  ui::Path path(const QRectF &r) const override;
};

// A four-pointed star with concave sides, reaching half the smaller side.
struct TobbinSparkle : ui::ShapeOf<TobbinSparkle> {
  ui::Path path(const QRectF &r) const override;
};

// Shading toward the bottom and a gloss spot up and to the left, over an s-by-s square; takes no hits.
struct TobbinMineralTexture : ui::Component<TobbinMineralTexture> {
  double s = 0;
  ui::View body() const;
};

}  // namespace shingles
