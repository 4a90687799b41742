/*
 * Runs one script as a child process inside a coroutine and turns the outcome into a
 * platform::Result. Checks on the folder and the script come first, then the child runs while the
 * coroutine is suspended, and its result is mapped to success or an error. Errors fall into two
 * domains: BuildActionError for a run that ended badly or was stopped, and "ShinglesRuntime" for
 * one that could not be launched.
 */
#include "ShellScriptRunner.h"

#include "platform/core/Process.h"

#include <QFileInfo>

namespace shingles {
namespace {

// The error code doubles as the exit status in this domain, so the codes that are not statuses are
// negative and cannot be mistaken for one.
constexpr int kUnsupportedPlatform = -1;
constexpr int kStopped = -2;

platform::Error launchError(int code, const QString &sentence) {
  return platform::Error(QStringLiteral("ShinglesRuntime"), code, sentence);
}

}  // namespace

QString BuildActionError::domain() { return QStringLiteral("BuildActionError"); }

platform::Error BuildActionError::nonZeroExit(int status) {
  return platform::Error(domain(), status, QStringLiteral("Build exited with code %1.").arg(status));
}

platform::Error BuildActionError::unsupportedPlatform() {
  return platform::Error(domain(), kUnsupportedPlatform,
                         QStringLiteral("Running a local build script is not supported on this computer."));
}

platform::Error BuildActionError::stopped() {
  return platform::Error(domain(), kStopped, QStringLiteral("The run was stopped."));
}

std::optional<int> BuildActionError::exitStatus(const platform::Error &error) {
  if (error.domain != domain() || error.code <= 0) return std::nullopt;
  return error.code;
}

bool BuildActionError::isStopped(const platform::Error &error) {
  return error.domain == domain() && error.code == kStopped;
}

QCoro::Task<platform::Result<void>> runShellScript(QString path, QString cwd, QStringList arguments, QString shell,
                                                   CommandOutput emit) {
  // Taken before the first suspension: the caller's stop scope is in force only now.
  platform::ChildRequest request{.program = shell, .arguments = QStringList{path} + arguments};
  // With no cwd, "/a/b/build.sh" runs in "/a/b".
  request.workingDirectory = cwd.isEmpty() ? QFileInfo(path).path() : cwd;
  // Clearer than the launch error a missing folder or script would give.
  if (!QFileInfo(request.workingDirectory).isDir())
    co_return launchError(2, QStringLiteral("The folder %1 does not exist.").arg(request.workingDirectory));
  if (!QFileInfo(path).isFile())
    co_return launchError(3, QStringLiteral("The script %1 does not exist.").arg(path));
  const platform::ChildResult run = co_await platform::runChild(std::move(request), std::move(emit));
  // The order matters: a stopped run is reported as stopped whatever its other fields say, and the
  // exit status is looked at only once the child is known to have started.
  if (run.stopped) co_return BuildActionError::stopped();
  if (!run.started) co_return launchError(4, QStringLiteral("Could not start %1: %2").arg(shell, run.error));
  if (run.exitStatus != 0) co_return BuildActionError::nonZeroExit(run.exitStatus);
  co_return platform::Result<void>{};
}

}  // namespace shingles
