/*
 * Draws a purely decorative row, a line on each side of one word, with no input or state.
 */
#include "AuthOrRule.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View AuthOrRule::body() const {
  const auto hairline = [] {
    // Only the height is fixed, at one point; the open width lets both lines stretch over what the
    // word leaves free.
    return ui::Rectangle().fill(ui::Color::white().opacity(0.25)).frame(std::nullopt, 1);
  };
  return ui::HStack(ui::VerticalAlignment::center(), 12.0,
                    {hairline(),
                     ui::Text(QStringLiteral("or"))
                         .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
                         .foregroundStyle(ui::Color::white().opacity(0.7)),
                     hairline()})
      .shadow(ui::Color::black().opacity(0.4), 6)
      .accessibilityHidden(true);
}

}  // namespace vantry
