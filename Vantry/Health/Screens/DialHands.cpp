/*
 * Draws a dial's hand and centre text as two separate views that take their ink from one helper,
 * place themselves by center and ignore clicks, leaving those to whatever lies under them.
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
  return (scheme == ui::ColorScheme::dark ? colorFromHex(u"#A57F57") : colorFromHex(u"#6F4F33")).opacity(0.7);
}
}  // namespace

ui::View DialTimeHand::body(ui::Context &ctx) const {
  const ui::Color ink = handInk(ctx.environment<ui::ColorSchemeKey>());
  // A quarter turn is taken off because angle 0 points right and y grows downward: hour 0 gives
  // -π/2, straight up, hour 6 gives 0, to the right, and hour 12 points down.
  const double angle = hour / 24 * 2 * M_PI - M_PI / 2;
  const QPointF toward(std::cos(angle), std::sin(angle));
  const QPointF tip = center + 1.02 * radius * toward;
  ui::Path line;
  line.move(center + 0.43 * radius * toward);
  line.addLine(tip);
  // The rectangle starts 2.5 left of and above the tip, which centres the dot on it.
  ui::Path dot = ui::Path::ellipse(QRectF(tip - QPointF(2.5, 2.5), QSizeF(5, 5)));
  return ui::ZStack({
             ui::PathShape(line).stroke(ink, ui::StrokeStyle{1.5, ui::LineCap::round, ui::LineJoin::round, 10, {}, 0}),
             ui::PathShape(dot).fill(ink),
         })
      .allowsHitTesting(false);
}

ui::View DialCenterTime::body(ui::Context &ctx) const {
  const ui::Color ink = handInk(ctx.environment<ui::ColorSchemeKey>());
  return ui::Text(time)
      .font(ui::Font::system(17, ui::Font::Weight::semibold, ui::Font::Design::rounded))
      .monospacedDigit()
      .foregroundColor(ink)
      .fixedSize()
      .position(center.x(), center.y())
      .allowsHitTesting(false);
}

}  // namespace vantry
