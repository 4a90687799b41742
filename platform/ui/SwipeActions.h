// Buttons a list row keeps under its edges. A horizontal drag or a sideways
// touchpad scroll slides the row aside to show them; sliding far enough (a
// full swipe) runs the button nearest that edge at once, and letting go part
// way leaves the row open on its buttons or closes it. The buttons are also
// named accessibility actions of the row.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/PresentationTypes.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ui {

struct SwipeAction {
  QString title;
  QString systemImage;
  std::optional<Color> tint;  // none: grey, or red for a destructive role
  ButtonRole role = ButtonRole::none;
  std::function<void()> action;
};

struct SwipeEdges {
  // Shown at the leading edge when the row slides toward the trailing side, first outermost.
  std::vector<SwipeAction> leading;
  // Shown at the trailing edge when the row slides toward the leading side, first outermost.
  std::vector<SwipeAction> trailing;
  bool allowsFullSwipe = true;
};

struct SwipeMetrics {
  static constexpr double buttonWidth = 74;
  // How far past its buttons a row must be slid for a full swipe.
  static constexpr double fullSwipeBeyond = 110;
  static constexpr double minimumDragDistance = 12;
};

// Where a slide that ends at `offset` (positive: toward the trailing side) leaves the row.
struct SwipeOutcome {
  enum class Kind { closed, open, fullSwipe };
  Kind kind = Kind::closed;
  double restOffset = 0;
  const SwipeAction *action = nullptr;  // the full swipe's button
};
SwipeOutcome swipeOutcome(const SwipeEdges &edges, double offset);
// The offset a slide of `offset` may show: nothing toward an edge without buttons.
double clampedSwipeOffset(const SwipeEdges &edges, double offset);

View swipeActions(View content, SwipeEdges edges);

}  // namespace ui
