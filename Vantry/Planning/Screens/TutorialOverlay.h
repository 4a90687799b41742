// The tutorial's spotlight over the whole window, driven by the shared
// tutorial controller: dimming with a hole at the current step's anchor, a
// breathing ring around it, the caption card, and the taps each step lets
// through (only the spotlight for a step that waits for a tap on its control).
// A step that leaves the page usable is drawn by the page it is about
// (onPage), not by the window: over the window it followed the user into
// every tab and its card covered what they clicked there.
#pragma once

#include "Planning/TutorialStep.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QRectF>

#include <optional>
#include <vector>

namespace vantry {

struct TutorialOverlay : ui::Component<TutorialOverlay> {
  static constexpr double kInitialCaptionHeight = 132;
  static constexpr double kEdgeMargin = 60;
  // How far above the bottom a card sits for a step that leaves the page usable.
  static constexpr double kActOnPageLift = 140;

  // The anchor's frame in overlay coordinates grown by the step's inset; none
  // when there is no frame or it misses the overlay.
  static std::optional<QRectF> spotlightRect(const TutorialStep &step, std::optional<QRectF> anchorFrame,
                                             QPointF overlayOrigin, QSizeF size);
  // The clear areas that swallow taps.
  static std::vector<QRectF> blockerRects(const TutorialStep &step, std::optional<QRectF> spotlight, QSizeF size);
  // How far below the overlay's top the caption card sits.
  static double captionOffset(const TutorialStep &step, std::optional<QRectF> spotlight, double captionHeight,
                              double height);

  // The page a step that leaves the page usable is about, with that step's
  // caption low over it; while the card shows, the page's scroll views keep
  // room at their bottom, so every control on them scrolls clear of the card.
  static ui::View onPage(ui::View page);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
