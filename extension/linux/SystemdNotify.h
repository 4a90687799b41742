// sd_notify without libsystemd: readiness, status and stopping notices to the
// socket systemd names in $NOTIFY_SOCKET. Without it (foreground runs) every
// call does nothing.
#pragma once

#include <QString>

namespace platform::SystemdNotify {

bool isAvailable();
// e.g. "READY=1\nSTATUS=filtering"; true when the notice was sent.
bool notify(const QString &state);

}  // namespace platform::SystemdNotify
