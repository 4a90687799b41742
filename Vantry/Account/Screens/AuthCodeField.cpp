#include "AuthCodeField.h"

#include "Account/Screens/AuthFormStyle.h"
#include "platform/ui/TextField.h"

namespace vantry {

ui::View AuthCodeField::body() const {
  const ui::View entry = ui::TextField(QString(), code, QString())
                             .textFieldStyle(ui::TextFieldStyle::plain)
                             .autocorrectionDisabled()
                             .onSubmit(onSubmit)
                             .accessibilityLabel(QStringLiteral("Code from the email"))
                             .accessibilityIdentifier(QStringLiteral("field-code-email"));
  const ui::View prompted =
      AuthFormStyle::withPrompt(entry, QStringLiteral("Code from the email"), code.get().isEmpty(), true);
  // The monospaced title font is set inside the field style, so it wins over its body font.
  return AuthFormStyle::field(prompted.font(ui::Font::title3().monospaced()))
      .multilineTextAlignment(ui::TextAlignment::center)
      .foregroundStyle(AuthFormStyle::text())
      .tint(AuthFormStyle::accent());
}

}  // namespace vantry
