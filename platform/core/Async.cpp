#include "Async.h"

#include <QCoroTimer>
#include <QThread>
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

QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancellationToken token) {
  if (token.isCancelled()) co_return false;
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(duration);
  const int id = token.onCancel([&timer] { timer.start(0); });
  co_await qCoro(timer).waitForTimeout();
  token.removeOnCancel(id);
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

}  // namespace detail

void onMain(std::function<void()> work) {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace platform
