/*
 * Builds the padlock button from the delay it is given and keeps no state of its own. The delay in
 * force picks the symbol, colour and badge; the dot depends separately on whether something waits.
 * A tap runs the `action` supplied by the page.
 */
#include "EditDelayViews.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View EditDelayBarButton::body() const {
  const bool on = delay.seconds > 0;
  // Empty for a delay of zero or less, the same bound as `on`, so an open padlock never carries a
  // badge.
  const std::optional<QString> badge = delay.compactText();
  // A shorter delay waiting counts as something waiting too.
  const bool waiting = pendingCount >= 1 || delay.changeAt.has_value();
  const ui::View label =
      ui::HStack(ui::VerticalAlignment::center(), 3.0,
                 {ui::Image::system(on ? QStringLiteral("lock.badge.clock.fill") : QStringLiteral("lock.open"))
                      .font(ui::Font::system(16, ui::Font::Weight::semibold)),
                  ui::when(badge.has_value(),
                           [&badge] {
                             return ui::Text(*badge)
                                 .font(ui::Font::system(ui::Font::TextStyle::subheadline, ui::Font::Design::rounded)
                                           .weight(ui::Font::Weight::bold)
                                           .monospacedDigit())
                                 .lineLimit(1);
                           })})
          .fixedSize()
          .foregroundColor(on ? colorFromHex(u"000000") : ui::Color::secondary());
  // Laid over the label's top trailing corner instead of joining the row, and nudged outward by
  // the offset so that it covers less of the symbol.
  const ui::View dot = ui::when(waiting, [this] {
    return ui::Circle().fill(accent).frame(7, 7).offset(5, -3);
  });
  // The rectangular content shape lets the gaps between symbol and badge take taps too. Assistive
  // technology gets the long form, such as "1h 30m", where the badge shows "1h30".
  return ui::Button(action, label.overlay(dot, ui::Alignment::topTrailing())
                                .frame(std::nullopt, 30)
                                .contentShape(ui::AnyShape(ui::Rectangle())))
      .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::plain, VTHaptics::Feel::tap))
      .accessibilityIdentifier(QStringLiteral("edit-delay-button"))
      .accessibilityLabel(QStringLiteral("Edit delay"))
      .accessibilityValue(EditDelay::durationText(delay.seconds))
      .accessibilityHint(QStringLiteral("Opens the edit delay page"));
}

}  // namespace vantry
