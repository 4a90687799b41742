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

}  // namespace vantry::StartupTiming
