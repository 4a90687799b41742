// The clock hand and the centre time of the 24-hour dials (device use, the
// day's rings): hour 0 at the top, hours growing clockwise.
#pragma once

#include "platform/ui/View.h"

#include <QPointF>
#include <QString>

namespace vantry {

// Points at `hour` from `center`, reaching just beyond `radius`.
struct DialTimeHand : ui::Component<DialTimeHand> {
  double hour = 0;
  QPointF center;
  double radius = 0;
  ui::View body(ui::Context &ctx) const;
};

// The time text in the middle of the dial.
struct DialCenterTime : ui::Component<DialCenterTime> {
  QString time;
  QPointF center;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
