// The day as a winding footpath with tents where you slept, and as suns that
// cross a dashed sky while you're up.
#pragma once

#include "Art/BinaryDay.h"

#include "platform/ui/View.h"

#include <QPointF>

namespace vantry {

struct BTrailView : ui::Component<BTrailView> {
  BinaryDay day;
  // The trail at clock position s (hours), raised or lowered by dy.
  static QPointF trailPoint(double s, double dy, double w, double h);
  ui::View body() const;
};

struct BSunpathView : ui::Component<BSunpathView> {
  BinaryDay day;
  // The k-th of n suns along the sky of a w × h picture.
  static QPointF sunPoint(int k, int n, double w, double h);
  ui::View body() const;
};

}  // namespace vantry
