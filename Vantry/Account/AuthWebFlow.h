// One OAuth web sign-in in the desktop's default browser. The flow opens the
// backend's hosted page and waits until the browser sends the user back to the
// app's callback link, which the deep-link router hands over through
// AuthLinkCallback::handle. The user can cancel it, and it gives up after a
// time-out, so a page the user abandoned never leaves the gate busy for good.
// Main thread only; at most one flow runs at a time.
#pragma once

#include "platform/core/Result.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <memory>
#include <optional>

namespace vantry {

// The error a cancelled sign-in ends with; callers stay silent about it.
platform::Error cancellationError();
bool isCancellation(const platform::Error &error);

class AuthWebFlow {
 public:
  // Creates a flow, keeps it as the current one while it runs and returns the
  // callback URL, or the sign-in error / cancellation it ended with.
  // With `expectedState`, only a callback whose "state" item equals it is taken.
  static QCoro::Task<platform::Result<QUrl>> run(QUrl url, QString callbackScheme, QString expectedState = {});

  // The running flow, if any.
  static AuthWebFlow *current();
  // What became of a callback link offered to the running flow.
  enum class Delivery {
    notForFlow,  // no flow runs, or the link lacks its scheme or state
    taken,       // the flow ends with the link
    ignored,     // the flow's state but neither a code nor the provider's error: logged, the flow keeps waiting
  };
  // Hands a callback link to the running flow. The flow's state stands on the
  // browser's command line, where any local program can read it, so the state
  // alone never ends the flow: only a code or the provider's error does.
  static Delivery deliver(const QUrl &callback);
  // Ends the running flow with the cancellation error; false when none runs.
  static bool cancelCurrent();

  static int timeoutMs();
  static void setTimeoutMsForTesting(int ms);  // 0 restores the default

  ~AuthWebFlow();

 private:
  struct State;
  AuthWebFlow();
  QCoro::Task<platform::Result<QUrl>> start(QUrl url, QString callbackScheme, QString expectedState);
  void finish(platform::Result<QUrl> result);

  std::shared_ptr<State> state_;
};

}  // namespace vantry
