// The parchment galleries' shared layers: the paper ground and a transparent
// layer that reports where it was tapped.
#pragma once

#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>

#include <functional>

namespace vantry {

// What every nature scene drawing is handed each frame: the canvas size, the
// scene centre and the scene radius its lengths are multiples of.
struct PaperGeom {
  QSizeF size;
  QPointF c;
  double R = 0;

  // The ring and paper scenes' picture: centre (0.5 w, 0.47 h), a little above
  // the middle, radius 0.29 of the shorter side.
  static PaperGeom forCanvas(QSizeF size);
};

// The backdrop under a soft glow of pale parchment that fades out by 340 points.
struct PaperBackground : ui::Component<PaperBackground> {
  ui::View body() const;
};

// Fills its frame; a single tap reports its location in the layer's own points.
struct RoundTapCatcher : ui::Component<RoundTapCatcher> {
  std::function<void(QPointF)> onTap;
  ui::View body() const;
};

}  // namespace vantry
