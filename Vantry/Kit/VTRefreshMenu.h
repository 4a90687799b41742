// A page bar's "More" menu that names the page's refresh and its key,
// Ctrl+R, so a person finds it without knowing it. Nothing on a page without
// a refresh (`.refreshable` above it); greyed while one runs.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct VTRefreshMenu : ui::Component<VTRefreshMenu> {
  QString identifier;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
