/*
 * Draws a text in both cases: without a message, a single space in a clear colour holds the line's
 * height and is hidden from accessibility.
 */
#include "AuthErrorText.h"

#include "platform/ui/Text.h"

namespace vantry {

ui::View AuthErrorText::body() const {
  const ui::Color colour = message ? ui::Color::rgb(1.0, 0.45, 0.42) : ui::Color::clear();
  return ui::Text(message.value_or(QStringLiteral(" ")))
      .font(ui::Font::footnote())
      .foregroundStyle(colour)
      .multilineTextAlignment(ui::TextAlignment::center)
      .frameMaxWidth()
      .padding(ui::Edge::top, 12)
      .shadow(ui::Color::black().opacity(0.5), 6)
      .accessibilityHidden(!message.has_value());
}

}  // namespace vantry
