#include "Process.h"

#include <QCoroProcess>
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

ProcessResult runProcess(const ProcessRequest &request) {
  ProcessResult result;
  QProcess process;
  process.setProgram(request.program);
  process.setArguments(request.arguments);
  if (!request.workingDirectory.isEmpty()) process.setWorkingDirectory(request.workingDirectory);
  if (request.input.isEmpty()) process.setStandardInputFile(QProcess::nullDevice());
  if (!request.passedDescriptors.empty() || request.workingFolder >= 0 || request.withoutCoreDumps) {
    // Between fork and exec, in the child only: before the loader reads a
    // library relative to the working folder, and before the program reads its input.
    process.setChildProcessModifier([&request] {
      for (const int fd : request.passedDescriptors) ::fcntl(fd, F_SETFD, 0);
      if (request.withoutCoreDumps) {
        const struct rlimit none {0, 0};
        if (::setrlimit(RLIMIT_CORE, &none) != 0) ::_exit(127);
      }
      if (request.workingFolder >= 0 && ::fchdir(request.workingFolder) != 0) {
        static const char why[] = "could not enter its working folder\n";
        [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, why, sizeof why - 1);
        ::_exit(127);
      }
    });
  }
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

namespace {

QString decodeLine(const QByteArray &bytes) {
  // QString::fromUtf8 replaces each invalid sequence with U+FFFD.
  return QString::fromUtf8(bytes);
}

// One running child: its process, its stop and time-limit handling and its
// output cutter. Shared with the stop token's callback, which may outlive it.
struct ChildControl {
  explicit ChildControl(LineOutput output) : lines(std::move(output)) {}
  QProcess process;
  LineEmitter lines;
  QTimer killTimer;
  QTimer limitTimer;
  qint64 group = 0;  // the child's pid, which is also its group's id
  bool stopping = false;
  bool stopped = false;
  bool timedOut = false;

  void end(bool atTimeLimit) {
    if (stopping || group <= 0) return;
    stopping = true;
    (atTimeLimit ? timedOut : stopped) = true;
    ::kill(pid_t(-group), SIGTERM);
    killTimer.start();
  }
};

void prepare(const std::shared_ptr<ChildControl> &control, const ChildRequest &request) {
  QProcess &process = control->process;
  process.setProgram(request.program);
  process.setArguments(request.arguments);
  if (!request.workingDirectory.isEmpty()) process.setWorkingDirectory(request.workingDirectory);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  // Between fork and exec: the child leads a new session and process group,
  // so one signal to the group reaches everything it starts.
  process.setChildProcessModifier([] { ::setsid(); });
  ChildControl *c = control.get();
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                   [c] { c->lines.append(c->process.readAllStandardOutput()); });
  control->killTimer.setSingleShot(true);
  control->killTimer.setInterval(request.killAfter);
  QObject::connect(&control->killTimer, &QTimer::timeout, &process, [c] { ::kill(pid_t(-c->group), SIGKILL); });
  control->limitTimer.setSingleShot(true);
  QObject::connect(&control->limitTimer, &QTimer::timeout, &process, [c] { c->end(true); });
}

int stopWatch(const std::shared_ptr<ChildControl> &control, const CancellationToken &stop) {
  std::weak_ptr<ChildControl> weak = control;
  return stop.onCancel([weak] {
    onMain([weak] {
      if (const std::shared_ptr<ChildControl> c = weak.lock()) c->end(false);
    });
  });
}

// Members of a stopped child's group that outlived it get SIGKILL when the
// grace time is up, as the child would have.
void killLeftovers(qint64 group, std::chrono::milliseconds grace) {
  if (::kill(pid_t(-group), 0) != 0) return;
  QTimer::singleShot(grace, QCoreApplication::instance(), [group] { ::kill(pid_t(-group), SIGKILL); });
}

}  // namespace

void LineEmitter::append(const QByteArray &bytes) {
  std::lock_guard lock(mutex_);
  buffer_.append(bytes);
  qsizetype start = 0;
  qsizetype newline;
  while ((newline = buffer_.indexOf('\n', start)) >= 0) {
    if (emit_) emit_(decodeLine(QByteArrayView(buffer_).sliced(start, newline - start).toByteArray()));
    start = newline + 1;
  }
  buffer_.remove(0, start);
}

void LineEmitter::flush() {
  std::lock_guard lock(mutex_);
  if (!buffer_.isEmpty() && emit_) emit_(decodeLine(buffer_));
  buffer_.clear();
}

QCoro::Task<ChildResult> runChild(ChildRequest request, LineOutput output) {
  ChildResult result;
  if (request.stop.isCancelled()) {
    result.stopped = true;
    result.error = QStringLiteral("stopped before it started");
    co_return result;
  }
  const auto control = std::make_shared<ChildControl>(std::move(output));
  prepare(control, request);
  // The fork and exec are over at once; only whether exec worked is awaited.
  control->process.start();
  if (!control->process.waitForStarted(-1)) {
    result.error = control->process.errorString();
    co_return result;
  }
  result.started = true;
  control->group = control->process.processId();
  const int watch = stopWatch(control, request.stop);
  if (request.timeout) control->limitTimer.start(*request.timeout);
  if (control->process.state() != QProcess::NotRunning) co_await qCoro(control->process).waitForFinished(-1);
  request.stop.removeOnCancel(watch);
  control->limitTimer.stop();
  control->killTimer.stop();
  // What the child wrote just before it ended, then the unfinished last line.
  control->lines.append(control->process.readAllStandardOutput());
  control->lines.flush();
  result.stopped = control->stopped;
  result.timedOut = control->timedOut;
  if (control->stopping) killLeftovers(control->group, request.killAfter);
  const int code = control->process.exitCode();
  result.exitStatus = control->process.exitStatus() == QProcess::CrashExit ? 128 + code : code;
  co_return result;
}

}  // namespace platform
