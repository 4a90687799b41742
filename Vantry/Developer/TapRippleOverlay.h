// The blue ripples that show where a scripted QA run taps, over the tab container.
// Clicks pass through to the controls underneath.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QPointF>

namespace vantry {

struct TapRippleOverlay : ui::Component<TapRippleOverlay> {
  ui::View body(ui::Context &ctx) const;
};

// One ripple centred on `position` (the overlay's coordinates): a ring that
// grows from 16 to 50 points and a dot, both fading out from 0.3 to 0.7 s.
struct TapRippleView : ui::Component<TapRippleView> {
  QPointF position;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
