// What a run that ended without its stop (a crash, kill -9, an abort) leaves
// behind, undone: the routing rules, a managed resolv.conf (unless a run
// follows at once to take it over), the control socket, unfinished files in
// the state folder. The TUN device and the routes through it go with the
// process. Run by the unit after any exit (`sievegate --cleanup`) and by
// every start.
#pragma once

#include "SievegateSettings.h"

#include <QByteArray>

#include <optional>

namespace vantry {

// What becomes of the resolver an earlier run pointed at the tunnel: put
// back, or left for the run that follows at once (its start takes it over, so
// no name is answered unfiltered in between).
enum class LeftResolver { restore, keep };

// Refuses (false) while a daemon answers on the control socket.
bool cleanUpAfterEarlierRun(const SievegateSettings &settings, LeftResolver resolver = LeftResolver::restore);
// Puts back a managed resolv.conf and NetworkManager's global DNS an earlier
// run left pointed at the tunnel.
void restoreLeftResolver(const SievegateSettings &settings);
// Whether systemd starts the unit again after the exit its ExecStopPost=
// cleans up after: a restart job (an upgrade's try-restart, a restart by
// hand), or a failure Restart=on-failure restarts (`serviceResult`, the
// SERVICE_RESULT systemd passes, is not "success" and no stop was asked for).
bool restartFollows(const QByteArray &serviceResult, const std::optional<QString> &job);

}  // namespace vantry
