// The day views gallery's pages: each a title and subtitle, its place in the
// gallery (0–45) and a maker of its picture for a day. Three files hold the
// three sets of pages; the gallery joins them in order of place.
#pragma once

#include "Art/BinaryDay.h"
#include "Art/ProtoDay.h"

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

// What a page draws: the day (or the example day) in both models.
struct DayViewContext {
  ProtoDay proto;
  BinaryDay binary;
  platform::Date day;  // any moment of the day shown
  platform::Date now;  // for pictures that mark the present moment
  // Animated pages draw this one instant instead of running a timeline
  // (stills for tests and the bench); none: they move with the UI clock.
  std::optional<double> fixedTime;
};

struct DayViewPage {
  int position = 0;  // 0–45, the gallery's order
  QString title;
  QString subtitle;
  std::function<ui::View(const DayViewContext &)> make;
};

// The three files' pages, each in its own order.
std::vector<DayViewPage> dayViewPagesA();
std::vector<DayViewPage> dayViewPagesB();
std::vector<DayViewPage> dayViewPagesC();

// All pages, in order of place.
std::vector<DayViewPage> dayViewPages();

}  // namespace vantry
