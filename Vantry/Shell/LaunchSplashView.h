// The cover over the main window at start: parchment with the sprout, held a
// moment and then faded out. Once faded it stays in place, fully transparent,
// and lets every click through.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct LaunchSplashView : ui::Component<LaunchSplashView> {
  LaunchSplashView(double hold, double fade) : hold(hold), fade(fade) {}

  double hold = 0.6;  // seconds before the fade starts; zero or more and finite
  double fade = 0.35;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
