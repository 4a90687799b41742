// The "or" divider between the provider buttons and the password fields.
#pragma once

#include "platform/ui/View.h"

namespace vantry {

struct AuthOrRule : ui::Component<AuthOrRule> {
  ui::View body() const;
};

}  // namespace vantry
