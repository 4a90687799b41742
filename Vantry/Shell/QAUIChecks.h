// The smoke and CI lists' screen checks, installed into the QA runner at
// start-up. Each looks at the main window through the live UI driver: a tab's
// page on screen, the habit list showing the controller's habits, the window
// and the stored session agreeing with AuthManager.
#pragma once

#include <chrono>

namespace vantry {
// How long a check waits for its screen before it fails: long enough for a
// slow machine to build a page; a screen that is there shows at once.
inline constexpr std::chrono::milliseconds kQAScreenLimit{5000};

void installQAUIChecks(std::chrono::milliseconds screenLimit = kQAScreenLimit);
}  // namespace vantry
