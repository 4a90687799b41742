/*
 * Draws a full-width button whose colours, tap handling and accessibility trait all follow
 * isEnabled, while isLoading only swaps the title for a spinner.
 */
#include "AuthPrimaryButton.h"

#include "Account/Screens/AuthFormStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View AuthPrimaryButton::body() const {
  const ui::RoundedRectangle shape(AuthFormStyle::cornerRadius, ui::RoundedCornerStyle::continuous);
  const ui::View content = isLoading ? ui::View(ui::ProgressView().tint(ui::Color::white()))
                                     : ui::View(ui::Text(title).font(ui::Font::headline()));
  // Off, the fill drops to 0.45 but the text only to 0.8, which keeps the title legible, and a
  // 0.22 rim marks the edge; on, the rim has opacity 0.
  const ui::View label =
      content.frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 52.0})
          .foregroundStyle(ui::Color::white().opacity(isEnabled ? 1.0 : 0.8))
          .background(AuthFormStyle::accent().opacity(isEnabled ? 1.0 : 0.45), ui::AnyShape(shape))
          .overlay(shape.stroke(ui::Color::white().opacity(isEnabled ? 0.0 : 0.22), 1))
          .contentShape(ui::AnyShape(shape));
  // Off means no taps rather than the framework's disabled look: the plain
  // style would dim the label again, over the dimmed fill, past reading.
  ui::View button = AuthFormStyle::button(ui::Button(action, label))
                        .allowsHitTesting(isEnabled)
                        .animation(ui::Animation::easeOut(0.2), isEnabled);
  // Blocking taps alone says nothing to assistive technologies, so the trait tells them the button
  // is off.
  if (!isEnabled) button = button.accessibilityAddTraits(ui::AccessibilityTrait::notEnabled);
  return button;
}

}  // namespace vantry
