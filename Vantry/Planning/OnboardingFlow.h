// The onboarding flow a new user with no habits goes through.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct OnboardingFlow : ui::Component<OnboardingFlow> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
