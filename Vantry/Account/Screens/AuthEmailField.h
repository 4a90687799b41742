// The e-mail field of the magic-link form; Return submits.
#pragma once

#include <functional>

#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace vantry {

struct AuthEmailField : ui::Component<AuthEmailField> {
  AuthEmailField(ui::Binding<QString> email, std::function<void()> onSubmit)
      : email(std::move(email)), onSubmit(std::move(onSubmit)) {}
  ui::Binding<QString> email;
  std::function<void()> onSubmit;
  ui::View body() const;
};

}  // namespace vantry
