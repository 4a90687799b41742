/*
 * Supplies the colours and wrappers that the sign-in fields and buttons share, so a change here
 * reaches each of them.
 */
#include "AuthFormStyle.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

// Parsed from its hex form once, on the first call; later calls return the same colour.
const ui::Color &AuthFormStyle::accent() {
  static const ui::Color c = colorFromHex(u"5B674B");
  return c;
}

ui::Color AuthFormStyle::text() { return ui::Color::white(); }

ui::Color AuthFormStyle::prompt() { return ui::Color::white().opacity(0.65); }

// The font is applied outside the content, so a font already set on the content wins.
ui::View AuthFormStyle::field(ui::View content) {
  const ui::RoundedRectangle shape(cornerRadius, ui::RoundedCornerStyle::continuous);
  return content.font(ui::Font::body())
      .padding(ui::EdgeInsets(15, 16, 15, 16))
      .background(ui::ShapeStyle::material(ui::Material::ultraThin), ui::AnyShape(shape))
      .overlay(shape.stroke(ui::Color::white().opacity(0.18), 1));
}

ui::View AuthFormStyle::withPrompt(ui::View entry, const QString &prompt, bool isEmpty, bool centred) {
  const ui::Alignment alignment = centred ? ui::Alignment::center() : ui::Alignment::leading();
  // The prompt lets clicks through to the entry beneath. The call is qualified because the
  // parameter of the same name hides the function.
  return entry.overlay(ui::when(isEmpty, ui::Text(prompt)
                                             .foregroundStyle(AuthFormStyle::prompt())
                                             .lineLimit(1)
                                             .allowsHitTesting(false)
                                             .accessibilityHidden(true)),
                       alignment);
}

ui::View AuthFormStyle::button(ui::View button) {
  return button.buttonStyle(VTHapticButtonStyle::plainTap());
}

}  // namespace vantry
