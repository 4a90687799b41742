// The tray item's picture: the plant when the filter is on, the slashed plant
// otherwise. Showing it starts the blocked-domain watcher, so the watcher runs
// for as long as the app does.
#pragma once

#include "filter-model/src/FilterRunState.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct FilterMenuBarLabel : ui::Component<FilterMenuBarLabel> {
  static QString assetName(FilterRunState state);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
