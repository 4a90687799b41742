// Three yes/no days around a clock face, hour 0 at the top running
// clockwise: a tiny planet with something standing on its rim for every
// awake hour, a planet with a moon per hour, and a planet with three rings of
// dots (awake, walked, device). Still pictures.
#pragma once

#include "Art/BinaryDay.h"

#include "platform/core/Date.h"
#include "platform/ui/View.h"

namespace vantry {

struct BTinyWorldView : ui::Component<BTinyWorldView> {
  BinaryDay day;
  platform::Date now;  // the sun stands at this time of day
  ui::View body() const;
};

struct BMoonletsView : ui::Component<BMoonletsView> {
  BinaryDay day;
  ui::View body() const;
};

struct BSatellitesView : ui::Component<BSatellitesView> {
  BinaryDay day;
  ui::View body() const;
};

}  // namespace vantry
