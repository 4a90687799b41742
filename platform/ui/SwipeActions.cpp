/*
 * Slides a row's content sideways over coloured buttons and decides where it comes to rest. Drags
 * and touchpad scrolls write the same offset state, limited by clampedSwipeOffset, and both end in
 * settle, which asks swipeOutcome whether the row closes, stays open or runs an action. The
 * buttons are rebuilt from the current offset, so their width follows the slide.
 */
#include "platform/ui/SwipeActions.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/State.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace swipe_detail {

Color buttonColor(const SwipeAction &a) {
  if (a.tint) return *a.tint;
  return a.role == ButtonRole::destructive ? Color::red() : Color::gray();
}

struct SwipeRowView : Component<SwipeRowView> {
  View content;
  SwipeEdges edges;

  View body(Context &ctx) const {
    auto offset = ctx.state(0.0);     // shown slide, positive toward the trailing side
    auto restOffset = ctx.state(0.0); // where the last slide left the row
    auto scrolling = ctx.state(false);
    // The handlers share this copy, as they can run after body has returned. It also keeps alive
    // the SwipeAction that swipeOutcome points to.
    const auto shared = std::make_shared<const SwipeEdges>(edges);

    auto settle = [offset, restOffset, shared](double at) mutable {
      const SwipeOutcome out = swipeOutcome(*shared, at);
      withAnimation(Animation::spring(0.3, 0.86), [&] {
        offset = out.restOffset;
        // Both cells get the resting place, so the next drag starts from where the row now stands.
        restOffset = out.restOffset;
      });
      // The pointer is set for a full swipe alone, and its handler may still be empty.
      if (out.action && out.action->action) out.action->action();
    };
    auto close = [offset, restOffset]() mutable {
      withAnimation(Animation::spring(0.3, 0.86), [&] {
        offset = 0.0;
        restOffset = 0.0;
      });
    };
    auto buttons = [&](const std::vector<SwipeAction> &actions, double shown) {
      Views row;
      // The buttons split the visible gap evenly: a slide of -148 over two buttons makes each 74
      // wide. An empty list must not divide by zero.
      const double each = actions.empty() ? 0 : std::abs(shown) / double(actions.size());
      for (const auto &a : actions) {
        auto run = [close, fn = a.action]() mutable {
          // The row starts closing before the action runs.
          close();
          if (fn) fn();
        };
        row.push_back(Button(run, VStack(HorizontalAlignment::center(), 4,
                                         {Image::system(a.systemImage), Text(a.title).font(Font::caption())})
                                      .foregroundStyle(Color::white())
                                      .frame(each, std::nullopt)
                                      .frameMaxHeight()
                                      .background(buttonColor(a)))
                          .buttonStyle(PlainButtonStyle())
                          .accessibilityIdentifier(QStringLiteral("swipe-") + a.title));
      }
      return row;
    };

    const double shown = *offset;
    // The outermost button sits at the row's edge, so it takes the full swipe.
    std::vector<SwipeAction> leadingShown(edges.leading.rbegin(), edges.leading.rend());
    // The conditions exclude each other, and within half a unit of rest neither holds.
    View under = ZStack(Alignment::center(),
                        {when(shown > 0.5, [&] { return HStack(VerticalAlignment::center(), 0, buttons(leadingShown, shown)).frameMaxWidth(infinity, Alignment::leading()); }),
                         when(shown < -0.5, [&] { return HStack(VerticalAlignment::center(), 0, buttons(edges.trailing, shown)).frameMaxWidth(infinity, Alignment::trailing()); })});

    // The background is added after the offset, so the buttons stay put while the content moves.
    View row = content.offset(shown, 0).background(std::move(under)).clipped();
    // Sideways touchpad scrolls over the row; vertical ones go on to the list.
    row = row.onScrollWheel([offset, restOffset, scrolling, shared, settle](QPointF d, bool ended) mutable {
      const bool sideways = std::abs(d.x()) > std::abs(d.y());
      // Once a sideways scroll has begun, the row keeps the later events too, including a final
      // one with no movement, which would otherwise never settle it.
      if (!*scrolling && !sideways) return false;
      if (sideways || *scrolling) {
        scrolling = true;
        offset = clampedSwipeOffset(*shared, *offset + d.x());
      }
      if (ended) {
        scrolling = false;
        settle(*offset);
      }
      return true;
    });
    row = row.gesture(DragGesture(SwipeMetrics::minimumDragDistance)
                          .onChanged([offset, restOffset, shared](const DragValue &v) mutable {
                            // A drag adds its whole translation to the resting offset, while the
                            // scroll handler adds small steps to the current one.
                            offset = clampedSwipeOffset(*shared, *restOffset + v.translation.x());
                          })
                          .onEnded([restOffset, shared, settle](const DragValue &v) mutable {
                            settle(clampedSwipeOffset(*shared, *restOffset + v.translation.x()));
                          }));
    for (const auto *side : {&edges.leading, &edges.trailing}) {
      for (const auto &a : *side) {
        if (a.action) row = row.accessibilityAction(a.title, a.action);
      }
    }
    return row;
  }
};

}  // namespace swipe_detail

double clampedSwipeOffset(const SwipeEdges &edges, double offset) {
  if (offset > 0 && edges.leading.empty()) return 0;
  if (offset < 0 && edges.trailing.empty()) return 0;
  return offset;
}

// With two buttons the reveal is 148: an offset of -60 closes, -74 opens to -148, and -258 is a
// full swipe if allowed.
SwipeOutcome swipeOutcome(const SwipeEdges &edges, double offset) {
  offset = clampedSwipeOffset(edges, offset);
  const auto &side = offset > 0 ? edges.leading : edges.trailing;
  if (side.empty() || offset == 0) return {};
  const double reveal = SwipeMetrics::buttonWidth * double(side.size());
  const double dist = std::abs(offset);
  const double sign = offset > 0 ? 1 : -1;
  // Tested before the open case, which this distance would also satisfy. The returned pointer
  // refers into edges, so edges must outlive it.
  if (edges.allowsFullSwipe && dist >= reveal + SwipeMetrics::fullSwipeBeyond)
    return {SwipeOutcome::Kind::fullSwipe, 0, &side.front()};
  if (dist >= reveal / 2) return {SwipeOutcome::Kind::open, sign * reveal, nullptr};
  return {};
}

View swipeActions(View content, SwipeEdges edges) {
  // The leading empty braces initialise the Component base of the aggregate.
  return swipe_detail::SwipeRowView{{}, std::move(content), std::move(edges)};
}

}  // namespace ui
