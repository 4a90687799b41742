// The parchment galleries' shared layers: the paper ground and a transparent
// layer that reports where it was tapped.
#pragma once

#include "platform/ui/View.h"

#include <QPointF>

#include <functional>

namespace vantry {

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
