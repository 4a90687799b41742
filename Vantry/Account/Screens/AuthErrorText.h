// The error line of the sign-in forms. It keeps its height when empty, so a
// sentence appearing does not push the buttons down.
#pragma once

#include <QString>
#include <optional>

#include "platform/ui/View.h"

namespace vantry {

struct AuthErrorText : ui::Component<AuthErrorText> {
  explicit AuthErrorText(std::optional<QString> message) : message(std::move(message)) {}
  std::optional<QString> message;
  ui::View body() const;
};

}  // namespace vantry
