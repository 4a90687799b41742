// Runs programs. Always an argument vector handed to the program as it is (no
// shell, so nothing in it is interpreted).
//
// `runProcess` collects what a short-lived program writes: standard output and
// standard error on separate pipes drained while it runs, and a time limit
// after which the program is killed. Blocks the calling thread: call it off
// the UI thread.
//
// `runChild` streams a long-running child's output as lines while it runs
// (both streams merged in the order written) and can be stopped: the child
// leads its own session and process group, so a stop reaches everything it
// started.
#pragma once

#include "Async.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

struct ProcessRequest {
  QString program;  // a path, or a name looked up in PATH
  QStringList arguments{};
  QString workingDirectory{};  // empty: this process's own
  QByteArray input{};          // written to standard input, which is then closed
  std::chrono::milliseconds timeout{30000};
  // Open descriptors the program gets under the same numbers. Open them
  // close-on-exec: only this program then receives them, not a child another
  // thread starts meanwhile.
  std::vector<int> passedDescriptors{};
  // An open folder (a path descriptor will do) the program starts in,
  // instead of `workingDirectory`: the folder checked, whatever its path
  // names by then. -1: none.
  int workingFolder = -1;
  // No core file, whatever the program does: it may hold a secret it was given.
  bool withoutCoreDumps = false;
};

struct ProcessResult {
  bool started = false;
  bool timedOut = false;  // killed at the time limit
  bool crashed = false;   // ended by a signal
  int exitStatus = -1;    // the exit code; -1 when it did not exit by itself
  QByteArray output;
  QByteArray errorOutput;
  QString error;  // why it did not start or did not finish, in words

  bool succeeded() const { return started && !timedOut && !crashed && exitStatus == 0; }
};

ProcessResult runProcess(const ProcessRequest &request);

// One line of output, without its line end. Called with the emitter's lock held:
// lines arrive one at a time and in order; must not call back into the emitter.
using LineOutput = std::function<void(const QString &line)>;

// Cuts a byte stream into lines at each LF, on bytes, so a character split
// across two reads is decoded whole (UTF-8; invalid bytes become U+FFFD). CR has
// no meaning of its own: a CR LF line keeps its CR. Callable from any thread.
class LineEmitter {
 public:
  explicit LineEmitter(LineOutput emit) : emit_(std::move(emit)) {}
  void append(const QByteArray &bytes);
  // Emits what is left as one last line, when anything is.
  void flush();

 private:
  std::mutex mutex_;
  QByteArray buffer_;
  LineOutput emit_;
};

struct ChildRequest {
  QString program;  // a path, or a name looked up in PATH
  QStringList arguments{};
  QString workingDirectory{};  // empty: this process's own
  // None: the child may run as long as it likes.
  std::optional<std::chrono::milliseconds> timeout{};
  // Cancelling it stops the child: SIGTERM to its group, SIGKILL after `killAfter`.
  CancellationToken stop = StopScope::current();
  std::chrono::milliseconds killAfter{3000};
};

struct ChildResult {
  bool started = false;
  bool stopped = false;   // ended through `stop`
  bool timedOut = false;  // ended at the time limit
  int exitStatus = -1;    // the exit code, or 128 + the signal that ended it
  QString error;          // why it did not start, in words
};

// Starts the child with standard input from /dev/null and every output line
// going to `output`; finishes when the child has ended (or did not start). The
// child's process group is stopped with it, also at a time-out. Main thread.
QCoro::Task<ChildResult> runChild(ChildRequest request, LineOutput output);

}  // namespace platform
