// A developer command the QA tool offers: asks for a line of input or not,
// runs, and may offer a fix for a failed run. Every line it reports goes to
// `emit`, one call per line.
#pragma once

#include <QString>
#include <QStringList>
#include <QCoroFwd>

#include <functional>
#include <variant>

namespace platform {
template <class T>
class Result;
}

namespace shingles {

enum class ProjectBuildPlatform;

// Thread-safe; one line of output, without its line end.
using CommandOutput = std::function<void(const QString &line)>;

struct ShinglesCommand {
  struct NoInput {};
  // The runner asks for one line first and hands it to `run`.
  struct TextInput {
    QString prompt;
    QString placeholder;
  };
  using Input = std::variant<NoInput, TextInput>;
  using Run = std::function<QCoro::Task<platform::Result<void>>(QString input, CommandOutput emit)>;
  using Fix = std::function<QCoro::Task<platform::Result<void>>(QStringList outputLines, CommandOutput emit)>;

  // The built-in commands (ProjectCommands.h has their parts). Scripts and the
  // `shingles` CLI run through /bin/bash with an argument vector.
  static ShinglesCommand script(QString id, QString title, QString icon, QString path, QString cwd,
                                QStringList arguments);
  // The tool's own app: repoPath/ShinglesApp/rebuild_macos.sh.
  static ShinglesCommand rebuildMacApp(QString id, QString title, QString icon, QString repoPath);
  // "shingles build <platform> [--no-auto-fix] <folder>", with the build fixer as its fix.
  static ShinglesCommand projectBuild(ProjectBuildPlatform platform, QString repoPath);
  static ShinglesCommand cmuxWorkspace(QString id, QString title, QString icon, QString repoPath);
  // Opens a terminal in worktreesRoot/shingleId when an agent works there.
  static ShinglesCommand attachAgentSession(QString id, QString title, QString icon, QString shingleId,
                                            QString worktreesRoot);

  QString id;
  QString title;
  QString icon;  // symbol name
  Input input;
  Fix fix;  // empty: no fix offered
  Run run;
};

}  // namespace shingles
