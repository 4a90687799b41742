// The tray panel: the filter's state, the recently blocked sites, the switch
// for blocked-site alerts, "Open Vantry" and "Quit".
#pragma once

#include "filter-model/src/FilterRunState.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

struct FilterMenuBarView : ui::Component<FilterMenuBarView> {
  // Ends the app; the app's driver sets it (tests leave it empty).
  std::function<void()> quit;

  static constexpr const char *alertsKey = "filter.blockedAlerts";
  static constexpr int maxRows = 8;
  static QString runStateText(FilterRunState state);
  static QString headerText(FilterRunState state);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
