// Waits that end on an explicit completion, never after a fixed time or a
// fixed number of event-loop rounds. The time-outs only turn a hang into a
// failure; they are generous because a loaded machine is slow, not wrong.
// Each says whether its completion came: a caller asserts it.
#pragma once

#include "platform/core/Async.h"
#include "platform/core/HttpClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vantry_test {

// Far beyond anything a loaded two-core machine takes, and well inside a test's
// own ctest time-out, so a hang fails with the wait that hung.
constexpr int kWaitTimeoutMs = 60000;
constexpr std::chrono::milliseconds kWaitTimeout{kWaitTimeoutMs};

// Runs the event loop until `done` holds; false if the time-out came first.
[[nodiscard]] inline bool runUntil(const std::function<bool()> &done, int timeoutMs = kWaitTimeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // Wakes the loop now and then, so the deadline and changes made by other
  // threads without an event are seen.
  QTimer wake;
  wake.start(20);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Delivers the events posted to this thread (queued calls, platform::onMain
// work) and those they post in turn, until a round finds none; nothing else
// runs: no timer fires, no socket is read. False if the posting never stops.
[[nodiscard]] inline bool deliverPostedEvents() {
  // Every event delivered passes the application's filters.
  struct Counter : QObject {
    int delivered = 0;
    bool eventFilter(QObject *, QEvent *) override {
      ++delivered;
      return false;
    }
  } counter;
  QCoreApplication::instance()->installEventFilter(&counter);
  bool quiet = false;
  for (int round = 0; round < 10000 && !quiet; ++round) {
    const int before = counter.delivered;
    QCoreApplication::sendPostedEvents();
    quiet = counter.delivered == before;
  }
  QCoreApplication::instance()->removeEventFilter(&counter);
  return quiet;
}

// True when no detached task runs and no HTTP request is on its way.
inline bool backgroundWorkDone() {
  return platform::detachedTaskCount() == 0 && platform::HttpClient::shared().requestsInFlight() == 0;
}

// Runs the event loop until the app's background work is over: every detached
// task has ended, every HTTP request has been answered and handed back, and
// work queued on the way has started (and ended) too.
[[nodiscard]] inline bool waitForBackgroundWork(int timeoutMs = kWaitTimeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    if (!deliverPostedEvents()) return false;
    if (backgroundWorkDone()) return true;
    if (!runUntil(backgroundWorkDone, int(deadline.remainingTime()))) return false;
  }
}

}  // namespace vantry_test
