// The parts of the built-in project commands (ShinglesCommand::projectBuild and
// the others): finding the `shingles` CLI, the build fixer and its log, and a
// terminal window in a folder.
#pragma once

#include "ShinglesKit/core/ProjectBuildCatalog.h"
#include "ShinglesKit/core/ShinglesCommand.h"

#include "platform/core/Result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace shingles::ProjectCommands {

// ~/.local/bin/shingles, then ~/shingles/cli/shingles, then what a login shell's
// `command -v shingles` names; only an existing file counts. Looked up afresh
// on every call; blocks until the lookup shell ends.
std::optional<QString> locateShinglesCLI();

// ~/.shingles/build-logs/tap-<folder name>-<platform>.log holding the lines;
// none when the folder or the file cannot be written.
std::optional<QString> writeFixerLog(ProjectBuildPlatform platform, const QString &repoPath, const QStringList &lines);

// Hands a failed build's lines to the CLI's fixer ("fix-build"); fails with
// exit status 127 when there is no CLI.
QCoro::Task<platform::Result<void>> armBuildFixer(ProjectBuildPlatform platform, QString repoPath, QStringList lines,
                                                  CommandOutput emit);

// Starts $TERMINAL (else x-terminal-emulator) in the folder, detached; says so
// in the log when it cannot start. Never fails.
void openTerminal(const QString &folder, const CommandOutput &emit);

}  // namespace shingles::ProjectCommands
