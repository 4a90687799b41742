// What the QA tool runs on the developer's machine, and the hooks through
// which the host app plugs in an in-app test runner and the current session
// recording. The host sets the hooks (main thread, before screens read them);
// nothing in the library does, so both start empty.
#pragma once

#include "ShinglesKit/core/ShinglesConfig.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace shingles {

struct ShinglesRuntime {
  // A build action that, when called, runs `shell` with the script and its
  // arguments in `workingDirectory` (empty: the script's folder), each line of
  // output (both streams) going to the callback as it comes. Every call starts
  // a new child; nothing runs when the action is made. It fails when the child
  // cannot start or does not exit 0, and stops with the caller's stop scope.
  static BuildAction scriptBuildAction(QString scriptPath, QString workingDirectory, QStringList arguments,
                                       QString shell);

  // The outcome of one in-app test run.
  struct RunResult {
    bool passed = false;
    QString message;     // one line, the alert's body
    QString transcript;  // the run's steps; may be empty
  };
  using TestRunner = std::function<QCoro::Task<RunResult>(QString request)>;
  // The identifier of the current user-session recording, if any.
  using SessionProvider = std::function<QCoro::Task<std::optional<QString>>()>;

  static TestRunner testRunner;
  static SessionProvider currentSessionProvider;

  static bool hasTestRunner() { return bool(testRunner); }
  // Screens show their "Attach current session" toggle only then.
  static bool canAttachSession() { return bool(currentSessionProvider); }
  // The runner's result, or a failed one saying no runner is available.
  static QCoro::Task<RunResult> runTest(QString request);
  static QCoro::Task<std::optional<QString>> currentSessionId();

  // The alert's heading and body for a result.
  static QString resultAlertTitle(const RunResult &result);
  static QString resultAlertMessage(const RunResult &result);
  // Shows the result in an application-modal window; returns once it is dismissed.
  static void showResultAlert(const RunResult &result);

  // The focused window (else the oldest open one) as a JPEG of the given
  // quality (0…1); none without a window. Main thread.
  static std::optional<QByteArray> keyWindowJPEG(double quality);
  // That JPEG at quality 0.8 saved as Documents/ShingleImages/screenshot-<UUID>.jpg;
  // the bare file name, or none. Main thread.
  static std::optional<QString> captureScreenshot();
  static QString screenshotFolder();
};

}  // namespace shingles
