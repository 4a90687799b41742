// A quiet text button under a sign-in form's primary button.
#pragma once

#include <QString>
#include <functional>

#include "platform/ui/View.h"

namespace vantry {

struct AuthSecondaryButton : ui::Component<AuthSecondaryButton> {
  AuthSecondaryButton(QString title, std::function<void()> action)
      : title(std::move(title)), action(std::move(action)) {}
  QString title;
  std::function<void()> action;
  ui::View body() const;
};

}  // namespace vantry
