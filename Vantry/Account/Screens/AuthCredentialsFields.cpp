/*
 * Stacks an e-mail entry over the password field and writes both texts straight through the
 * caller's bindings, keeping no copy.
 */
#include "AuthCredentialsFields.h"

#include "Account/Screens/AuthFormStyle.h"
#include "Account/Screens/AuthPasswordField.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TextField.h"

namespace vantry {

ui::View AuthCredentialsFields::body() const {
  // The drawn prompt is hidden from accessibility, so the entry carries its own label.
  const ui::View emailEntry = ui::TextField(QString(), email, QString())
                                  .textFieldStyle(ui::TextFieldStyle::plain)
                                  .autocorrectionDisabled()
                                  .accessibilityLabel(QStringLiteral("Email"))
                                  .accessibilityIdentifier(QStringLiteral("field-email-login"));
  // Colour and tint are set on the stack, so both fields take them from one place.
  return ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                    {AuthFormStyle::field(AuthFormStyle::withPrompt(emailEntry, QStringLiteral("Email"),
                                                                    email.get().isEmpty())),
                     AuthPasswordField(password, passwordIsNew, onSubmit)})
      .foregroundStyle(AuthFormStyle::text())
      .tint(AuthFormStyle::accent());
}

}  // namespace vantry
