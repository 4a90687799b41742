// The e-mail and password fields of the password form. Return in the e-mail
// field does nothing; Return in the password field submits.
#pragma once

#include <functional>

#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace vantry {

struct AuthCredentialsFields : ui::Component<AuthCredentialsFields> {
  AuthCredentialsFields(ui::Binding<QString> email, ui::Binding<QString> password, bool passwordIsNew,
                        std::function<void()> onSubmit)
      : email(std::move(email)),
        password(std::move(password)),
        passwordIsNew(passwordIsNew),
        onSubmit(std::move(onSubmit)) {}
  ui::Binding<QString> email;
  ui::Binding<QString> password;
  bool passwordIsNew = false;
  std::function<void()> onSubmit;
  ui::View body() const;
};

}  // namespace vantry
