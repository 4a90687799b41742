// What the main window shows: the parchment background, the sign-in gate or
// the signed-in tab container with its overlays, and the launch splash above
// both. The signed-in content hands the user to the services when it appears
// and whenever the app becomes active.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct RootContentView : ui::Component<RootContentView> {
  // Signed in with a live session: the tab container; otherwise the gate.
  static bool showsSignedInContent(bool isLoggedIn, bool sessionLapsed) { return isLoggedIn && !sessionLapsed; }
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
