// The blue ripples that show where a scripted QA run taps, over the tab container.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct TapRippleOverlay : ui::Component<TapRippleOverlay> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
