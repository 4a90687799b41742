#include "platform/ui/Task.h"

#include "platform/ui/Clock.h"

namespace ui::detail {

struct SleepState {
  std::coroutine_handle<> handle;
  bool done = false;
  bool suspended = false;
  int timer = 0;
  void resume() {
    if (done) return;
    done = true;
    if (timer) clock::cancel(timer);
    timer = 0;
    if (suspended && handle) handle.resume();
  }
};

ClockSleep::ClockSleep(double seconds, platform::CancellationToken token)
    : seconds_(seconds), token_(std::move(token)), state_(std::make_shared<SleepState>()) {}

ClockSleep::~ClockSleep() {
  if (!state_) return;
  // A sleep abandoned with its coroutine must not wake it later.
  state_->done = true;
  if (state_->timer) clock::cancel(state_->timer);
  if (cancelId_) token_.removeOnCancel(cancelId_);
}

bool ClockSleep::await_ready() const noexcept { return seconds_ <= 0 || token_.isCancelled(); }

void ClockSleep::await_suspend(std::coroutine_handle<> handle) {
  state_->handle = handle;
  state_->suspended = true;
  auto s = state_;
  state_->timer = clock::schedule(clock::now() + seconds_, [s] {
    s->timer = 0;
    s->resume();
  });
  // Cancellation can come in the middle of a host pass: resume later, from the event loop.
  cancelId_ = token_.onCancel([s] { platform::onMain([s] { s->resume(); }); });
}

bool ClockSleep::await_resume() {
  if (cancelId_) {
    token_.removeOnCancel(cancelId_);
    cancelId_ = 0;
  }
  return !token_.isCancelled();
}

}  // namespace ui::detail
