// The tutorial's spotlight over the tab container, driven by the shared tutorial controller.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct TutorialOverlay : ui::Component<TutorialOverlay> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
