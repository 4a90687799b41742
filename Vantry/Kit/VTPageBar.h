// A bar across the top of a page with leading and trailing items. On a pushed
// page it takes over the back button: its row starts with the kit's back
// button and the floating one of the pushed-page chrome goes away. Under a
// navigation bar that shows the page's title, that bar carries the back and
// the items, and the page draws no bar of its own.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct VTPageBar : ui::Component<VTPageBar> {
  VTPageBar(ui::View content, ui::View leading, ui::View trailing, bool hidesSystemBack, bool adoptsPushedBack)
      : content(std::move(content)), leading(std::move(leading)), trailing(std::move(trailing)),
        hidesSystemBack(hidesSystemBack), adoptsPushedBack(adoptsPushedBack) {}

  ui::View content;
  ui::View leading;
  ui::View trailing;
  bool hidesSystemBack = false;
  bool adoptsPushedBack = true;

  ui::View body(ui::Context &ctx) const;
};

// The page bar the app uses: no leading items, `trailing` at the trailing edge,
// the back button adopted on pushed pages.
ui::View pageBar(ui::View content, ui::View trailing);

}  // namespace vantry
