// Runs a program and collects what it writes: an argument vector handed to the
// program as it is (no shell, so nothing in it is interpreted), standard output
// and standard error on separate pipes drained while it runs, and a time limit
// after which the program is killed. Blocks the calling thread: call it off the
// UI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace platform {

struct ProcessRequest {
  QString program;  // a path, or a name looked up in PATH
  QStringList arguments;
  QString workingDirectory;  // empty: this process's own
  QByteArray input;          // written to standard input, which is then closed
  std::chrono::milliseconds timeout{30000};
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

}  // namespace platform
