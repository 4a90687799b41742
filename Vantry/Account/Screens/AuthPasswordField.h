// The password field with its show/hide button inside the rounded field.
// Return submits. Showing or hiding keeps the caret in the field.
#pragma once

#include <functional>

#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace vantry {

struct AuthPasswordField : ui::Component<AuthPasswordField> {
  AuthPasswordField(ui::Binding<QString> password, bool isNew, std::function<void()> onSubmit)
      : password(std::move(password)), isNew(isNew), onSubmit(std::move(onSubmit)) {}
  ui::Binding<QString> password;
  bool isNew = false;  // typed for a new account; looks and behaves the same
  std::function<void()> onSubmit;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
