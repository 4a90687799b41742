#include "AuthMasthead.h"

#include "Account/Screens/AuthFormStyle.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View AuthMasthead::body() const {
  return ui::Text(title)
      .font(ui::Font::system(34, ui::Font::Weight::bold, ui::Font::Design::rounded))
      .foregroundStyle(AuthFormStyle::text())
      .multilineTextAlignment(ui::TextAlignment::center)  // a long title wraps on a narrow window
      .shadow(ui::Color::black().opacity(0.45), 12, 0, 2)
      .accessibilityAddTraits(ui::AccessibilityTrait::header);
}

}  // namespace vantry
