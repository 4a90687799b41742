// The programs this user is running, as the workspace's list of running
// applications stands in for on Linux: the executable names of this user's
// /proc entries.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The file name of each running process's executable (from /proc/<pid>/exe, or
// its command name when the link cannot be read), for processes of the current
// user only; a name may repeat.
QStringList runningExecutableNames();

}  // namespace platform
