// The Time tab: a segmented choice of day, week or month and a pager of period
// pages, the current period last. It opens on what the caches hold and loads
// afresh each time it is made.
#pragma once

#include "Planning/TimeDayTables.h"
#include "Planning/TimeScope.h"

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <QString>

namespace vantry {

struct TimeTabView : ui::Component<TimeTabView> {
  using DayTable = TimeDayTable;

  static constexpr const char *scopeKey = "time.scope";

  // Taken when the tab is made: every page's boundaries and the loaded span follow them.
  platform::Date spanStart = currentSpanStart();

  static platform::Date currentSpanStart();

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
