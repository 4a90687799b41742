// A lit building, stacked stones on sand and beads on a sagging thread: three
// pictures of the awake, walked and device hours.
#pragma once

#include "Art/BinaryDay.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QPointF>

#include <optional>

namespace vantry {

struct BWindowsView : ui::Component<BWindowsView> {
  BinaryDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the UI clock
  // The window of position `index` (row × 6 + column) at time t; a position the
  // day has no record for is an hour without data.
  static ui::Color windowFill(const BinaryDay &day, int index, double t);
  ui::View body() const;
};

struct BZenStonesView : ui::Component<BZenStonesView> {
  BinaryDay day;
  ui::View body() const;
};

struct BBeadsView : ui::Component<BBeadsView> {
  BinaryDay day;
  // Where the bead of `hour` hangs on the thread in a w × h picture.
  static QPointF beadPoint(int hour, double w, double h);
  ui::View body() const;
};

}  // namespace vantry
