/*
 * Draws the hand of a 24-hour dial with its hub, and the time text at the dial's centre. Both
 * views take their ink from the colour scheme in the environment and leave touches to what lies
 * beneath.
 */
#include "DialHands.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace vantry {

namespace {
ui::Color handInk(ui::ColorScheme scheme) {
  return scheme == ui::ColorScheme::dark ? colorFromHex(u"F2EEE4") : colorFromHex(u"241C12");
}
}  // namespace

ui::View DialTimeHand::body(ui::Context &ctx) const {
  const ui::Color ink = handInk(ctx.environment<ui::ColorSchemeKey>());
  // Midnight points up and the hand turns clockwise, as y grows downwards: hour 0 gives -π/2
  // (top), 6 gives 0 (right), 12 gives π/2 (bottom).
  const double angle = hour / 24 * 2 * M_PI - M_PI / 2;
  const QPointF tip = center + (radius + 4) * QPointF(std::cos(angle), std::sin(angle));
  ui::Path line;
  line.move(center);
  line.addLine(tip);
  // Half of the 7-point size is taken off so that the circle is centred; it is stacked after the
  // line and covers its inner end.
  ui::Path hub = ui::Path::ellipse(QRectF(center - QPointF(3.5, 3.5), QSizeF(7, 7)));
  return ui::ZStack({
             ui::PathShape(line).stroke(ink, ui::StrokeStyle{2, ui::LineCap::round, ui::LineJoin::round, 10, {}, 0}),
             ui::PathShape(hub).fill(ink),
         })
      .allowsHitTesting(false);
}

ui::View DialCenterTime::body(ui::Context &ctx) const {
  const ui::Color ink = handInk(ctx.environment<ui::ColorSchemeKey>());
  return ui::Text(time)
      .font(ui::Font::system(17, ui::Font::Weight::semibold))
      .monospacedDigit()
      .foregroundColor(ink)
      .fixedSize()
      .position(center.x(), center.y())
      .allowsHitTesting(false);
}

}  // namespace vantry
