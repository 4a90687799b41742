/*
 * Draws the indicator's current ripples above other content and animates each one from its
 * appearance. The overlay observes the shared TapIndicator, converts the positions to its own
 * coordinates and keys the views by ripple id.
 */
#include "TapRippleOverlay.h"

#include "TapIndicator.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

namespace vantry {

ui::View TapRippleOverlay::body(ui::Context &ctx) const {
  TapIndicator &indicator = ctx.observe(TapIndicator::shared());
  const std::vector<TapIndicator::Ripple> ripples = indicator.activeRipples.get();
  // Centres are reported in window coordinates; the overlay may not start at
  // the window's origin, so each ripple is moved into the overlay's own space.
  return ui::GeometryReader([ripples](const ui::GeometryProxy &g) -> ui::View {
           // With the overlay's frame starting at (0, 40), a centre reported at (300, 200) is
           // drawn at (300, 160).
           const QPointF origin = g.frame().topLeft();
           return ui::ZStack({ui::ForEach(
               ripples, [](const TapIndicator::Ripple &r) { return r.id.toString(); },
               [origin](const TapIndicator::Ripple &r) { return ui::View(TapRippleView{{}, r.position - origin}); })});
         })
      .allowsHitTesting(false);
}

ui::View TapRippleView::body(ui::Context &ctx) const {
  auto isExpanded = ctx.state(false);
  auto isFaded = ctx.state(false);
  const double ring = *isExpanded ? 50 : 16;
  const double shown = *isFaded ? 0 : 1;
  return ui::ZStack({
             ui::Circle().stroke(ui::Color::blue().opacity(0.7), 3).frame(ring, ring).opacity(shown),
             ui::Circle().fill(ui::Color::blue().opacity(0.9)).frame(10, 10).opacity(shown),
         })
      .position(position.x(), position.y())
      .onAppear([isExpanded, isFaded] {
        // The two animations overlap: the ring grows from 0 to 0.5 s while the fade starts at 0.3
        // s and ends at 0.7 s. That is inside the 0.8 s rippleLifetime, so the view is already
        // invisible when its ripple is removed.
        ui::withAnimation(ui::Animation::easeOut(0.5), [&] { isExpanded = true; });
        ui::withAnimation(ui::Animation::easeIn(0.4).delay(0.3), [&] { isFaded = true; });
      });
}

}  // namespace vantry
