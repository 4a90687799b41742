// A faint, fixed film grain laid over whatever it covers. It takes no hits and
// is invisible to assistive technologies.
#pragma once

#include "platform/ui/View.h"

#include <QImage>

namespace vantry {

struct VTGrainOverlay : ui::Component<VTGrainOverlay> {
  static constexpr double grainOpacity = 0.045;

  // The 128 × 128 gray tile, built once per process and identical on every machine.
  static const QImage &grainTile();

  ui::View body() const;
};

}  // namespace vantry
