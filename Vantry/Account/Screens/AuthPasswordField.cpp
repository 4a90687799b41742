/*
 * Builds a password entry and an eye button around two pieces of view state: whether the text is
 * revealed and whether the entry has focus. The entry is bound to both, and the button flips the
 * first and restores the second. The text itself stays in the caller's binding.
 */
#include "AuthPasswordField.h"

#include "Account/Screens/AuthFormStyle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TextField.h"

namespace vantry {

ui::View AuthPasswordField::body(ui::Context &ctx) const {
  const ui::State<bool> isRevealed = ctx.state(false);
  const ui::State<bool> isFocused = ctx.state(false);
  const bool revealed = *isRevealed;

  // One entry that reveals through a binding, so switching never moves the caret.
  const ui::View entry = ui::SecureField(QString(), password, isRevealed.binding())
                             .textFieldStyle(ui::TextFieldStyle::plain)
                             .autocorrectionDisabled(revealed)
                             .focused(isFocused.binding())
                             .onSubmit(onSubmit)
                             .accessibilityLabel(QStringLiteral("Password"))
                             .accessibilityIdentifier(QStringLiteral("field-password-login"));

  const ui::View reveal =
      ui::Button(
          [isRevealed, isFocused] {
            // Focus is read before the switch, so it can be put back if the press or the switch
            // takes it; an entry without focus is not given any.
            const bool hadFocus = *isFocused;
            isRevealed.set(!*isRevealed);
            if (hadFocus) isFocused.set(true);
          },
          ui::Image::system(revealed ? QStringLiteral("eye.slash") : QStringLiteral("eye"))
              .font(ui::Font::body())
              .foregroundStyle(ui::Color::white().opacity(0.7))
              .frame(24, 24)
              .contentShape(ui::Rectangle()))
          .buttonStyle(ui::PlainButtonStyle())
          .accessibilityLabel(revealed ? QStringLiteral("Hide password") : QStringLiteral("Show password"))
          .accessibilityIdentifier(QStringLiteral("button-reveal-password"));

  // The entry's own title is empty: withPrompt supplies the visible prompt and is told whether the
  // password is still empty.
  return AuthFormStyle::field(ui::HStack(
      ui::VerticalAlignment::center(), 10.0,
      {AuthFormStyle::withPrompt(entry, QStringLiteral("Password"), password.get().isEmpty()), reveal}));
}

}  // namespace vantry
