// What the habits tab shows while the user has no habits: the add-habit flow
// in its own navigation stack; the intro tour starts from here once per account.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct OnboardingFlow : ui::Component<OnboardingFlow> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
