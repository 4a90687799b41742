// One sign-in provider's button at the gate's standard size, with its enabled
// and loading states. It only runs the action it is given.
#pragma once

#include <functional>

#include "Account/AuthOAuthProvider.h"
#include "platform/ui/View.h"

namespace vantry {

struct AuthProviderButton : ui::Component<AuthProviderButton> {
  AuthProviderButton(AuthOAuthProvider provider, bool isLoading, bool isEnabled, std::function<void()> action)
      : provider(provider), isLoading(isLoading), isEnabled(isEnabled), action(std::move(action)) {}
  AuthOAuthProvider provider;
  bool isLoading = false;  // this provider's sign-in is running
  bool isEnabled = true;
  std::function<void()> action;
  ui::View body() const;
};

}  // namespace vantry
