// Coroutine helpers over QCoro. The main actor is the Qt GUI thread. QCoro tasks
// start at once and cannot be cancelled from outside, so work that a Part
// cancels takes a CancellationToken and checks it after every co_await.
// Never capture variables in a coroutine lambda (GCC 12 miscompiles some);
// pass them as parameters instead.
#pragma once

#include "SerialQueue.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class CancellationToken {
 public:
  CancellationToken() : state_(std::make_shared<State>()) {}
  void cancel() const;
  bool isCancelled() const { return state_->cancelled.load(); }
  // Called once when cancelled (at once if already cancelled); returns an id for removal.
  int onCancel(std::function<void()> callback) const;
  void removeOnCancel(int id) const;

 private:
  struct State {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::map<int, std::function<void()>> callbacks;
    int next = 1;
  };
  std::shared_ptr<State> state_;
};

// The stop token of the work being started on this thread. A caller that runs
// an operation of a fixed signature (a build action, a command) sets it around
// the call, and children the operation starts before its first suspension take
// it as theirs, so stopping the caller's run stops them too. Scopes nest.
class StopScope {
 public:
  explicit StopScope(CancellationToken token);
  ~StopScope();
  StopScope(const StopScope &) = delete;
  StopScope &operator=(const StopScope &) = delete;
  // The innermost scope's token; a fresh token nobody cancels when there is none.
  static CancellationToken current();

 private:
  CancellationToken token_;
  StopScope *outer_;
};

// Sleeps on the current thread's event loop; returns false when cancelled first.
QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancellationToken token = {});

// Sleeps for seconds of the platform clock: a fixed clock (tests) wakes it on
// the main thread once advanced past the deadline, the system clock by a timer.
// False when cancelled first.
QCoro::Task<bool> sleepOnClock(double seconds, CancellationToken token = {});

namespace detail {
std::atomic<int> &runningDetachedTasks();
QCoro::Task<> runDetached(QCoro::Task<> task);
}  // namespace detail

// Starts a coroutine and lets it run to its end on its own ("a detached task").
inline void detach(QCoro::Task<> &&task) {
  if (task.isReady()) return;
  (void)detail::runDetached(std::move(task));
}

// Detached tasks that have not reached their end yet: background work still
// under way, which a caller can wait out (before quitting, or in a test).
inline int detachedTaskCount() { return detail::runningDetachedTasks().load(); }

// Runs a function later on the main thread (from any thread). Once the
// application object is being destroyed the work is dropped, never run.
void onMain(std::function<void()> work);

// co_await runOn(queue, fn): runs fn on the serial queue, resumes on the main thread.
template <class T>
struct QueueAwaiter {
  SerialQueue &queue;
  std::function<T()> work;
  std::optional<T> result;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    queue.async([this, h] {
      result = work();
      onMain([h] { h.resume(); });
    });
  }
  T await_resume() { return std::move(*result); }
};
template <class F>
auto runOn(SerialQueue &queue, F work) {
  return QueueAwaiter<decltype(work())>{queue, std::function<decltype(work())()>(std::move(work)), {}};
}

}  // namespace platform
