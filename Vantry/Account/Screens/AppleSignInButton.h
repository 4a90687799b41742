// The "Continue with Apple" button. The desktop has no native Apple ID
// button, so it is drawn here in the black style (the logo and the title on a
// black capsule) and runs the same browser sign-in as the other provider.
#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace vantry {

struct AppleSignInButton : ui::Component<AppleSignInButton> {
  AppleSignInButton(bool isLoading, std::function<void()> action)
      : isLoading(isLoading), action(std::move(action)) {}
  bool isLoading = false;
  std::function<void()> action;
  ui::View body() const;
};

}  // namespace vantry
