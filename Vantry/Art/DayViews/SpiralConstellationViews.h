// The day along a spiral that unwinds from midnight at the centre, and the
// active hours as twinkling stars joined in hour order.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "Art/ProtoDay.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry {

// The 24 points of the spiral in a W × H picture, hour 0 first.
std::vector<QPointF> spiralPoints(QSizeF size);

struct Star {
  int hour = 0;
  QPointF at;
  double diameter = 0;
  ui::Color color;
  double opacity = 1;  // twinkle
};
// One star per active hour with data, in hour order, at t.
std::vector<Star> constellationStars(const ProtoDay &day, QSizeF size, double t);

struct SpiralView : ui::Component<SpiralView> {
  ProtoDay day;
  ui::View body() const;
};

struct ConstellationView : ui::Component<ConstellationView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the timeline
  ui::View body() const;
};

}  // namespace vantry
