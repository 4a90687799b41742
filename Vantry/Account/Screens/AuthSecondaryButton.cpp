/*
 * Turns a title and an action into a borderless full-width button, styled through the same
 * AuthFormStyle::button as the primary one.
 */
#include "AuthSecondaryButton.h"

#include "Account/Screens/AuthFormStyle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View AuthSecondaryButton::body() const {
  // The height is a minimum, so a wrapped title can grow past 44; the rectangular content shape
  // makes the empty sides tappable too.
  const ui::View label = ui::Text(title)
                             .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                             .foregroundStyle(ui::Color::white().opacity(0.9))
                             .multilineTextAlignment(ui::TextAlignment::center)
                             .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 44.0})
                             .shadow(ui::Color::black().opacity(0.5), 8)
                             .contentShape(ui::Rectangle());
  return AuthFormStyle::button(ui::Button(action, label));
}

}  // namespace vantry
