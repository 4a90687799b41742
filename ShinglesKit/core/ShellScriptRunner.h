// Runs a script through a shell as a child of the app, every output line (both
// streams, in the order written) going to the caller's callback as it comes.
// The child leads its own process group; stopping the caller's run (the
// platform::StopScope token in force when the run starts) ends the child and
// everything it started: SIGTERM to the group, SIGKILL 3 s later.
#pragma once

#include "ShinglesKit/core/ShinglesCommand.h"

#include "platform/core/Error.h"
#include "platform/core/Result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace shingles {

// Why a child process failed, as a platform::Error of the domain "BuildActionError".
struct BuildActionError {
  static QString domain();
  // "Build exited with code 3." A child ended by a signal reports 128 + the signal.
  static platform::Error nonZeroExit(int status);
  static platform::Error unsupportedPlatform();
  // The run was stopped before the child ended; never shown to the user.
  static platform::Error stopped();

  // The exit status carried by a nonZeroExit error; none for anything else.
  static std::optional<int> exitStatus(const platform::Error &error);
  static bool isStopped(const platform::Error &error);
};

// Runs `shell` with `path` followed by `arguments` in `cwd` (empty: the script's
// own folder). Succeeds on exit status 0; fails with BuildActionError::nonZeroExit
// for any other status, with a launch error when the child cannot start (no line
// is emitted then), and with BuildActionError::stopped when the run was stopped.
// Main thread; `emit` is called on it, one line at a time.
QCoro::Task<platform::Result<void>> runShellScript(QString path, QString cwd, QStringList arguments, QString shell,
                                                   CommandOutput emit);

}  // namespace shingles
