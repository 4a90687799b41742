// The sign-in gate: the signed-out entry screen with its password form,
// magic-link form, check-your-inbox screen with code entry and
// account-created screen, drawn over AuthGateState. The root content shows it
// while nobody is signed in or the session lapsed, and replaces it as soon as
// a session is stored; the gate never stores one itself.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct AuthGateView : ui::Component<AuthGateView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
