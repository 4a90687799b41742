// One stretch during which a device's filter was off: "Off 2:05 PM – 3:10 PM"
// (or "Off since …" while it lasts) and how long it ran.
#pragma once

#include "Filter/FilterStatusTimeline.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

namespace vantry {

struct FilterOffPeriodRow : ui::Component<FilterOffPeriodRow> {
  FilterStatusTimeline::Interval period;
  bool ongoing = false;
  bool showsDate = false;

  QString label() const;
  ui::View body() const;
};

}  // namespace vantry
