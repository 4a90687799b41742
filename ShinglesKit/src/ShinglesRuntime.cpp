#include "ShinglesRuntime.h"

#include "platform/core/Result.h"

#include <QCoroProcess>
#include <QCoroTask>
#include <QFileInfo>
#include <QProcess>

namespace shingles {
namespace {

platform::Error buildError(int code, const QString &sentence) {
  return platform::Error(QStringLiteral("ShinglesRuntime"), code, sentence);
}

// Hands over whole lines as they arrive; the rest waits for its newline or the end.
class LineSplitter {
 public:
  explicit LineSplitter(BuildOutput output) : output_(std::move(output)) {}
  void add(const QByteArray &bytes) {
    pending_ += bytes;
    qsizetype newline;
    while ((newline = pending_.indexOf('\n')) >= 0) {
      deliver(pending_.left(newline));
      pending_.remove(0, newline + 1);
    }
  }
  void finish() {
    if (!pending_.isEmpty()) deliver(pending_);
    pending_.clear();
  }

 private:
  void deliver(const QByteArray &line) {
    if (output_) output_(QString::fromLocal8Bit(line));
  }
  BuildOutput output_;
  QByteArray pending_;
};

QCoro::Task<platform::Result<void>> runShellScript(QString path, QString cwd, QStringList arguments, QString shell,
                                                   BuildOutput output) {
  if (cwd.isEmpty())
    co_return buildError(1, QStringLiteral("No checkout folder is set for the build."));
  if (!QFileInfo(cwd).isDir())
    co_return buildError(2, QStringLiteral("The checkout folder %1 does not exist.").arg(cwd));
  if (!QFileInfo(path).isFile())
    co_return buildError(3, QStringLiteral("The build script %1 does not exist.").arg(path));
  QProcess process;
  // The script and its arguments go to the shell as a list: nothing is parsed.
  process.setProgram(shell);
  process.setArguments(QStringList{path} + arguments);
  process.setWorkingDirectory(cwd);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  LineSplitter lines(std::move(output));
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                   [&] { lines.add(process.readAllStandardOutput()); });
  auto running = qCoro(process);
  const bool started = co_await running.start();
  if (!started)
    co_return buildError(4, QStringLiteral("Could not start %1: %2").arg(shell, process.errorString()));
  // A build may take as long as it takes.
  co_await running.waitForFinished(-1);
  lines.add(process.readAllStandardOutput());
  lines.finish();
  if (process.exitStatus() != QProcess::NormalExit)
    co_return buildError(5, QStringLiteral("The build script stopped before it finished."));
  if (process.exitCode() != 0)
    co_return buildError(process.exitCode(),
                         QStringLiteral("The build script failed with exit status %1.").arg(process.exitCode()));
  co_return platform::Result<void>{};
}

}  // namespace

BuildAction ShinglesRuntime::scriptBuildAction(QString scriptPath, QString workingDirectory, QStringList arguments,
                                               QString shell) {
  return [scriptPath, workingDirectory, arguments, shell](BuildOutput output) {
    return runShellScript(scriptPath, workingDirectory, arguments, shell, std::move(output));
  };
}

}  // namespace shingles
