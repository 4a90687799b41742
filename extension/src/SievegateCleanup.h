// What a run that ended without its stop (a crash, kill -9, an abort) leaves
// behind, undone: the routing rules, a managed resolv.conf, the control
// socket, unfinished files in the state folder. The TUN device and the
// routes through it go with the process. Run by the unit after any exit
// (`sievegate --cleanup`) and by every start.
#pragma once

#include "SievegateSettings.h"

namespace vantry {

// Refuses (false) while a daemon answers on the control socket.
bool cleanUpAfterEarlierRun(const SievegateSettings &settings);

}  // namespace vantry
