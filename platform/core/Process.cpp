#include "Process.h"

#include <QProcess>

namespace platform {

ProcessResult runProcess(const ProcessRequest &request) {
  ProcessResult result;
  QProcess process;
  process.setProgram(request.program);
  process.setArguments(request.arguments);
  if (!request.workingDirectory.isEmpty()) process.setWorkingDirectory(request.workingDirectory);
  if (request.input.isEmpty()) process.setStandardInputFile(QProcess::nullDevice());
  process.start(QIODevice::ReadWrite);
  if (!process.waitForStarted(int(request.timeout.count()))) {
    result.error = process.errorString();
    return result;
  }
  result.started = true;
  if (!request.input.isEmpty()) {
    process.write(request.input);
    process.closeWriteChannel();
  }
  // QProcess reads both pipes into its buffers while it waits, so a chatty
  // program never stalls on a full pipe.
  if (!process.waitForFinished(int(request.timeout.count()))) {
    result.timedOut = process.state() != QProcess::NotRunning;
    if (result.timedOut) {
      process.kill();
      process.waitForFinished(-1);
      result.error = QStringLiteral("stopped after %1 s").arg(request.timeout.count() / 1000.0);
    }
  }
  result.output = process.readAllStandardOutput();
  result.errorOutput = process.readAllStandardError();
  if (result.timedOut) return result;
  if (process.exitStatus() == QProcess::CrashExit) {
    result.crashed = true;
    result.error = process.errorString();
    return result;
  }
  result.exitStatus = process.exitCode();
  return result;
}

}  // namespace platform
