// The field for the code from the e-mail; Return submits. It shows what is
// typed as typed: the verifier keeps only the digits.
#pragma once

#include <functional>

#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace vantry {

struct AuthCodeField : ui::Component<AuthCodeField> {
  AuthCodeField(ui::Binding<QString> code, std::function<void()> onSubmit)
      : code(std::move(code)), onSubmit(std::move(onSubmit)) {}
  ui::Binding<QString> code;
  std::function<void()> onSubmit;
  ui::View body() const;
};

}  // namespace vantry
