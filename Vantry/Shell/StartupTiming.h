// Logs when the main window first shows and when its first frame is on screen,
// as wall-clock milliseconds, so bench/start_time.sh can time a start from the
// outside without a debugger or a special build.
#pragma once

#include <functional>

class QWindow;

namespace vantry::StartupTiming {

// Watches `window` until its first frame; logs "startup: window shown at <ms>"
// and "startup: first frame at <ms>" (milliseconds since the Unix epoch) with
// the count of shared libraries mapped by then, then runs `afterFirstFrame`:
// start-up work the splash does not need waits there.
void watch(QWindow &window, std::function<void()> afterFirstFrame = {});

// The page under the launch splash waits for the first frame: that frame shows
// the splash alone, without the page's layout and the loading of its fonts,
// and the page is built in the next one, well within the splash's hold. Called
// before a watched window is shown; the page also comes if no frame does
// within `limit` (a window the desktop never exposes).
void holdPageUntilFirstFrame(int limitMs);

// Read while building the root: false while the page is held. A root hosted
// without a held start (a test, a second window) has its page at once.
bool pageMayBuild();

}  // namespace vantry::StartupTiming
