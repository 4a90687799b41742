// The filled accent button of a sign-in form. A running request alone does
// not disable it: the caller folds that into isEnabled.
#pragma once

#include <QString>
#include <functional>

#include "platform/ui/View.h"

namespace vantry {

struct AuthPrimaryButton : ui::Component<AuthPrimaryButton> {
  AuthPrimaryButton(QString title, bool isLoading, bool isEnabled, std::function<void()> action)
      : title(std::move(title)), isLoading(isLoading), isEnabled(isEnabled), action(std::move(action)) {}
  QString title;
  bool isLoading = false;
  bool isEnabled = true;
  std::function<void()> action;
  ui::View body() const;
};

}  // namespace vantry
