/*
 * Wraps a plain entry in the shared prompt and field styles and writes its text through the
 * caller's binding.
 */
#include "AuthEmailField.h"

#include "Account/Screens/AuthFormStyle.h"
#include "platform/ui/TextField.h"

namespace vantry {

ui::View AuthEmailField::body() const {
  // The identifier differs from the password form's e-mail entry, so automation can tell the two
  // apart.
  const ui::View entry = ui::TextField(QString(), email, QString())
                             .textFieldStyle(ui::TextFieldStyle::plain)
                             .autocorrectionDisabled()
                             .onSubmit(onSubmit)
                             .accessibilityLabel(QStringLiteral("Email"))
                             .accessibilityIdentifier(QStringLiteral("field-email-magic-link"));
  return AuthFormStyle::field(
             AuthFormStyle::withPrompt(entry, QStringLiteral("Email"), email.get().isEmpty()))
      .foregroundStyle(AuthFormStyle::text())
      .tint(AuthFormStyle::accent());
}

}  // namespace vantry
