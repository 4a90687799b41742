// The smoke and CI lists' screen checks, installed into the QA runner at
// start-up. Each looks at the main window through the live UI driver: a tab's
// page on screen, the habit list showing the controller's habits, the window
// and the stored session agreeing with AuthManager.
#pragma once

namespace vantry {
void installQAUIChecks();
}  // namespace vantry
