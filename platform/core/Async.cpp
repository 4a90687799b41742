#include "Async.h"

#include "ClockTimers.h"
#include "Date.h"

#include <QCoroTimer>
#include <QThread>
#include <QAbstractEventDispatcher>
#include <QTimer>

namespace platform {

void CancellationToken::cancel() const {
  if (state_->cancelled.exchange(true)) return;
  std::map<int, std::function<void()>> callbacks;
  {
    std::lock_guard lock(state_->mutex);
    callbacks.swap(state_->callbacks);
  }
  for (auto &[id, cb] : callbacks) cb();
}

int CancellationToken::onCancel(std::function<void()> callback) const {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->cancelled) {
      const int id = state_->next++;
      state_->callbacks[id] = std::move(callback);
      return id;
    }
  }
  callback();
  return 0;
}

void CancellationToken::removeOnCancel(int id) const {
  std::lock_guard lock(state_->mutex);
  state_->callbacks.erase(id);
}

namespace {
thread_local StopScope *innermostStopScope = nullptr;
}  // namespace

StopScope::StopScope(CancellationToken token) : token_(std::move(token)), outer_(innermostStopScope) {
  innermostStopScope = this;
}

StopScope::~StopScope() { innermostStopScope = outer_; }

CancellationToken StopScope::current() {
  return innermostStopScope ? innermostStopScope->token_ : CancellationToken();
}

QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancellationToken token) {
  if (token.isCancelled()) co_return false;
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(duration);
  // A cancel once the thread's event loop is gone (a static owner ending after
  // the application) has nothing left to resume: the timer is not started.
  const int id = token.onCancel([&timer] {
    if (QAbstractEventDispatcher::instance(timer.thread())) timer.start(0);
  });
  co_await qCoro(timer).waitForTimeout();
  token.removeOnCancel(id);
  co_return !token.isCancelled();
}

namespace {

// Resumes on the main thread when the fixed clock reaches the deadline or the
// token is cancelled, whichever is first; the other one then does nothing.
struct ClockAwaiter {
  Date deadline;
  CancellationToken token;
  int cancelId = 0;
  int timerId = 0;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h) {
    auto once = std::make_shared<std::atomic<bool>>(false);
    auto wake = [h, once] {
      if (!once->exchange(true)) onMain([h] { h.resume(); });
    };
    timerId = Clock::detail::scheduleWaker(deadline, wake);
    cancelId = token.onCancel(wake);
    return true;
  }
  void await_resume() {
    if (cancelId) token.removeOnCancel(cancelId);
    Clock::cancel(timerId);
  }
};

}  // namespace

QCoro::Task<bool> sleepOnClock(double seconds, CancellationToken token) {
  if (token.isCancelled()) co_return false;
  if (seconds <= 0) co_return true;
  if (!Clock::isFixed()) {
    const bool slept = co_await sleepFor(std::chrono::milliseconds(qint64(seconds * 1000)), token);
    co_return slept;
  }
  // A named awaiter: GCC 12 destroys a temporary one (and the token it holds) twice.
  ClockAwaiter awaiter{Clock::now().addingTimeInterval(seconds), token};
  co_await awaiter;
  co_return !token.isCancelled();
}

namespace detail {

std::atomic<int> &runningDetachedTasks() {
  static std::atomic<int> running{0};
  return running;
}

QCoro::Task<> runDetached(QCoro::Task<> task) {
  // Counts down however the task ends, an exception included.
  struct Running {
    Running() { ++runningDetachedTasks(); }
    ~Running() { --runningDetachedTasks(); }
  } running;
  co_await task;
}

// The application object onMain posts to. A worker thread may post while the
// main thread destroys the application, so the pointer is read and used under
// a lock that the application's post routine (run first thing in its
// destructor) takes before it lets go. Leaked on purpose: workers may still
// post while static objects are destroyed at exit.
struct MainTarget {
  std::mutex mutex;
  QCoreApplication *app = nullptr;
  QCoreApplication *gone = nullptr;  // the application that is being or was destroyed
};
MainTarget &mainTarget() {
  static auto *target = new MainTarget();
  return *target;
}
void forgetApplication() {
  MainTarget &t = mainTarget();
  std::lock_guard lock(t.mutex);
  t.gone = t.app;
  t.app = nullptr;
}

}  // namespace detail

void onMain(std::function<void()> work) {
  detail::MainTarget &t = detail::mainTarget();
  {
    std::lock_guard lock(t.mutex);
    QCoreApplication *app = QCoreApplication::instance();
    // A first post from a worker while the application is being destroyed
    // would register a post routine that never runs, and leave the dying
    // application as the target of every later post.
    if (app && !t.app && app != t.gone && !QCoreApplication::closingDown()) {
      t.app = app;
      qAddPostRoutine(detail::forgetApplication);
    }
    if (t.app) {
      QMetaObject::invokeMethod(t.app, std::move(work), Qt::QueuedConnection);
      return;
    }
    // Once the application is gone nothing runs "on the main thread" any more:
    // work that comes in then (a queue's answer, a resumed task) is dropped
    // rather than run on whatever thread called, among static objects that are
    // being destroyed.
    if (t.gone || QCoreApplication::closingDown()) return;
  }
  // No application yet: the caller is the program's only thread of interest.
  work();
}

}  // namespace platform
