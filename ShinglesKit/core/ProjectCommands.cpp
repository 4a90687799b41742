/*
 * Builds the commands a user can run on a project and carries out the work behind them. The
 * ShinglesCommand factories only capture their arguments; nothing starts until run or fix is
 * called with an output callback. Most of the work then goes through runShellScript(), with the
 * `shingles` tool looked up anew for each run that needs it. Attaching to a session is the
 * exception: it opens a terminal and finishes at once. Progress goes to the callback, while the
 * returned Result tells success from failure.
 */
#include "ProjectCommands.h"

#include "ShellScriptRunner.h"
#include "ShingleFolder.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

namespace shingles {
namespace {

const QString kBash = QStringLiteral("/bin/bash");

QString noCliLong() {
  return QStringLiteral(
      "\u274C Couldn't find the `shingles` CLI (looked in ~/.local/bin and ~/shingles/cli). Run `shingles setup`.");
}
QString noCliShort() { return QStringLiteral("\u274C Couldn't find the `shingles` CLI. Run `shingles setup`."); }

// Both lines are announcements; the one action here is running the script, whose result is passed
// on unchanged.
QCoro::Task<platform::Result<void>> rebuildMacApp(QString appFolder, CommandOutput emit) {
  emit(QStringLiteral("\U0001F6D1 Force-quitting the running Shingles macOS app first\u2026"));
  emit(QStringLiteral("\U0001F501 Then rebuilding the macOS app via rebuild_macos.sh\u2026"));
  const QString script = QDir(appFolder).filePath(QStringLiteral("rebuild_macos.sh"));
  co_return co_await runShellScript(script, appFolder, QStringList(), kBash, emit);
}

// Parameters are taken by value so that they live in the coroutine while the script runs;
// references could dangle after the caller returns.
QCoro::Task<platform::Result<void>> projectBuild(ProjectBuildPlatform platform, QString repoPath, CommandOutput emit) {
  const std::optional<QString> cli = ProjectCommands::locateShinglesCLI();
  if (!cli) {
    emit(noCliLong());
    // 127 is the shell's usual exit code for a command not found, so a missing tool looks like a
    // failed run.
    co_return BuildActionError::nonZeroExit(127);
  }
  emit(QStringLiteral("\u25B6 shingles build %1 %2").arg(rawValue(platform), repoPath));
  QStringList arguments{QStringLiteral("build"), rawValue(platform)};
  // The flag goes before the path: an iPad build runs as build ipad --no-auto-fix followed by the
  // folder.
  if (isIOSFamily(platform)) arguments << QStringLiteral("--no-auto-fix");
  arguments << repoPath;
  co_return co_await runShellScript(*cli, repoPath, arguments, kBash, emit);
}

QCoro::Task<platform::Result<void>> cmuxWorkspace(QString repoPath, CommandOutput emit) {
  const std::optional<QString> cli = ProjectCommands::locateShinglesCLI();
  if (!cli) {
    emit(noCliLong());
    co_return BuildActionError::nonZeroExit(127);
  }
  emit(QStringLiteral("\U0001F9F0 Opening a cmux workspace in the repo\u2026"));
  const QStringList arguments{QStringLiteral("cmux"), repoPath};
  co_return co_await runShellScript(*cli, repoPath, arguments, kBash, emit);
}

// An existing worktree folder is taken as the sign of a session. A bad id is an error, but a
// missing folder is a success with a message, and so is a terminal that fails to open, since
// openTerminal() returns nothing.
platform::Result<void> attachAgentSession(const QString &shingleId, const QString &worktreesRoot,
                                          const CommandOutput &emit) {
  // An id such as "../x" would open a terminal outside the worktrees.
  if (!isOnePathComponent(shingleId))
    return platform::Error(QStringLiteral("ShinglesCommand"), 1,
                           QStringLiteral("\u201C%1\u201D is not a work item id.").arg(shingleId));
  const QString worktree = QDir(worktreesRoot).filePath(shingleId);
  if (!QFileInfo(worktree).isDir()) {
    emit(QStringLiteral("\u2139\uFE0F No active session for %1 \u2014 no agent is currently working it.").arg(shingleId));
    return {};
  }
  emit(QStringLiteral("\U0001F5A5\uFE0F Attaching to the live agent session for %1\u2026").arg(shingleId));
  emit(QStringLiteral("   Bringing up its CLI session (worktree: %1).").arg(worktree));
  ProjectCommands::openTerminal(worktree, emit);
  return {};
}

// Wraps a result that is already known in a task, the form that run has to return.
QCoro::Task<platform::Result<void>> ready(platform::Result<void> result) { co_return result; }

}  // namespace

ShinglesCommand ShinglesCommand::script(QString id, QString title, QString icon, QString path, QString cwd,
                                        QStringList arguments) {
  // The lambda holds copies because run is called long after this factory's parameters are gone.
  return {.id = std::move(id),
          .title = std::move(title),
          .icon = std::move(icon),
          .input = NoInput{},
          .fix = {},
          .run = [path, cwd, arguments](QString, CommandOutput emit) {
            return runShellScript(path, cwd, arguments, kBash, std::move(emit));
          }};
}

ShinglesCommand ShinglesCommand::rebuildMacApp(QString id, QString title, QString icon, QString repoPath) {
  const QString appFolder = QDir(repoPath).filePath(QStringLiteral("ShinglesApp"));
  // The shingles:: prefix in run is needed: inside this member function the bare name would find
  // the factory itself, not the free coroutine. The factories below do the same.
  return {.id = std::move(id),
          .title = std::move(title),
          .icon = std::move(icon),
          .input = NoInput{},
          .fix = {},
          .run = [appFolder](QString, CommandOutput emit) { return shingles::rebuildMacApp(appFolder, std::move(emit)); }};
}

ShinglesCommand ShinglesCommand::projectBuild(ProjectBuildPlatform platform, QString repoPath) {
  // Platform and path together keep ids apart across projects. Both are filled in by one arg()
  // call, so a "%1" in the path is not replaced.
  return {.id = QStringLiteral("project-build-%1-%2").arg(rawValue(platform), repoPath),
          .title = QStringLiteral("Build ") + displayName(platform),
          .icon = systemImage(platform),
          .input = NoInput{},
          .fix = [platform, repoPath](QStringList lines, CommandOutput emit) {
            return ProjectCommands::armBuildFixer(platform, repoPath, std::move(lines), std::move(emit));
          },
          .run = [platform, repoPath](QString, CommandOutput emit) {
            return shingles::projectBuild(platform, repoPath, std::move(emit));
          }};
}

ShinglesCommand ShinglesCommand::cmuxWorkspace(QString id, QString title, QString icon, QString repoPath) {
  return {.id = std::move(id),
          .title = std::move(title),
          .icon = std::move(icon),
          .input = NoInput{},
          .fix = {},
          .run = [repoPath](QString, CommandOutput emit) { return shingles::cmuxWorkspace(repoPath, std::move(emit)); }};
}

ShinglesCommand ShinglesCommand::attachAgentSession(QString id, QString title, QString icon, QString shingleId,
                                                    QString worktreesRoot) {
  return {.id = std::move(id),
          .title = std::move(title),
          .icon = std::move(icon),
          .input = NoInput{},
          .fix = {},
          .run = [shingleId, worktreesRoot](QString, CommandOutput emit) {
            return ready(shingles::attachAgentSession(shingleId, worktreesRoot, emit));
          }};
}

namespace ProjectCommands {

// The two fixed places are tried first because they need no process; the login shell lookup may
// hold the caller for up to 20 seconds.
std::optional<QString> locateShinglesCLI() {
  const QDir home(platform::Paths::home());
  for (const char *place : {".local/bin/shingles", "shingles/cli/shingles"}) {
    const QString path = home.filePath(QString::fromLatin1(place));
    if (QFileInfo::exists(path)) return path;
  }
  // The one fixed shell line: what the developer's login shell finds on its PATH.
  const platform::ProcessResult lookup = platform::runProcess(
      {.program = kBash, .arguments = {QStringLiteral("-lc"), QStringLiteral("command -v shingles")},
       .timeout = std::chrono::seconds(20)});
  // The exit code is not looked at: a lookup that finds nothing prints nothing and ends at the
  // isEmpty() check.
  if (!lookup.started || lookup.timedOut) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString found = QString(decoder(lookup.output)).trimmed();
  if (decoder.hasError() || found.isEmpty()) return std::nullopt;
  // An alias or a function prints a bare name: not a file.
  if (!QFileInfo(found).isAbsolute() || !QFileInfo::exists(found)) return std::nullopt;
  return found;
}

std::optional<QString> writeFixerLog(ProjectBuildPlatform platform, const QString &repoPath, const QStringList &lines) {
  const QString folder = QDir(platform::Paths::home()).filePath(QStringLiteral(".shingles/build-logs"));
  if (!QDir().mkpath(folder)) return std::nullopt;
  // For /home/me/app/ and ios the name is tap-app-ios.log. Without cleanPath() the trailing slash
  // would make fileName() empty. The next log for the same folder name and platform replaces this
  // one.
  const QString name = QStringLiteral("tap-%1-%2.log").arg(QFileInfo(QDir::cleanPath(repoPath)).fileName(), rawValue(platform));
  const QString path = QDir(folder).filePath(name);
  if (!platform::DocumentStore::writeAtomically(path, lines.join(u'\n').toUtf8())) return std::nullopt;
  return path;
}

QCoro::Task<platform::Result<void>> armBuildFixer(ProjectBuildPlatform platform, QString repoPath, QStringList lines,
                                                  CommandOutput emit) {
  const std::optional<QString> cli = locateShinglesCLI();
  if (!cli) {
    emit(noCliShort());
    co_return BuildActionError::nonZeroExit(127);
  }
  // A log that cannot be written does not stop the fixer; it is started without --log.
  const std::optional<QString> log = writeFixerLog(platform, repoPath, lines);
  emit(QStringLiteral("\U0001F527 Arming a Grok fixer for %1 in %2\u2026").arg(displayName(platform), repoPath));
  QStringList arguments{QStringLiteral("fix-build"), rawValue(platform), repoPath};
  if (log) {
    arguments << QStringLiteral("--log") << *log;
    emit(QStringLiteral("   log: ") + *log);
  }
  co_return co_await runShellScript(*cli, repoPath, arguments, kBash, emit);
}

void openTerminal(const QString &folder, const CommandOutput &emit) {
  // The whole value is used as the program name, so TERMINAL has to name a program without
  // arguments.
  QString terminal = qEnvironmentVariable("TERMINAL").trimmed();
  if (terminal.isEmpty()) terminal = QStringLiteral("x-terminal-emulator");
  // The folder is the working directory, never part of a command line.
  QProcess process;
  process.setProgram(terminal);
  process.setWorkingDirectory(folder);
  // The terminal outlives this call, so its streams go to the null device instead of staying tied
  // to this process's own.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (!process.startDetached())
    emit(QStringLiteral("   (Couldn't open a terminal window automatically: %1)").arg(process.errorString()));
}

}  // namespace ProjectCommands
}  // namespace shingles
