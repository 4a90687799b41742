// The sign-in gate screen, shown while nobody is signed in or the session lapsed.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct AuthGateView : ui::Component<AuthGateView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
