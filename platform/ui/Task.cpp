#include "platform/ui/Task.h"

#include "platform/ui/Clock.h"

#include <coroutine>
#include <memory>

namespace ui {

namespace task_detail {

struct SleepState {
  std::coroutine_handle<> handle;
  bool done = false;
  int timer = 0;
  void resume() {
    if (done) return;
    done = true;
    if (timer) clock::cancel(timer);
    handle.resume();
  }
};

struct ClockSleep {
  double seconds;
  platform::CancellationToken token;
  std::shared_ptr<SleepState> state = std::make_shared<SleepState>();
  int cancelId = 0;

  bool await_ready() const noexcept { return seconds <= 0 || token.isCancelled(); }
  void await_suspend(std::coroutine_handle<> h) {
    state->handle = h;
    auto s = state;
    state->timer = clock::schedule(clock::now() + seconds, [s] {
      s->timer = 0;
      s->resume();
    });
    // Cancellation can come in the middle of a host pass: resume later, from the event loop.
    cancelId = token.onCancel([s] { platform::onMain([s] { s->resume(); }); });
  }
  bool await_resume() {
    if (cancelId) token.removeOnCancel(cancelId);
    return !token.isCancelled();
  }
};

}  // namespace task_detail

QCoro::Task<bool> sleepFor(double seconds, platform::CancellationToken token) {
  if (token.isCancelled()) co_return false;
  const bool finished = co_await task_detail::ClockSleep{seconds, token};
  co_return finished;
}

}  // namespace ui
