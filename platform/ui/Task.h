// Waiting inside view tasks. ui::sleepFor waits on the UI clock, so a test
// that advances the fake clock wakes it without real time passing.
//
//   QCoro::Task<> fade(platform::CancellationToken token, ui::State<bool> visible) {
//     co_await ui::sleepFor(0.6, token);
//     ui::withAnimation(ui::Animation::easeOut(0.35), [&] { visible = false; });
//   }
#pragma once

#include "platform/core/Async.h"

#include <coroutine>
#include <memory>

namespace ui {

namespace detail {
struct SleepState;
// The awaitable sleepFor returns; co_await gives false when cancelled first.
class ClockSleep {
 public:
  ClockSleep(double seconds, platform::CancellationToken token);
  ClockSleep(ClockSleep &&) noexcept = default;
  ~ClockSleep();
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> handle);
  bool await_resume();

 private:
  double seconds_;
  platform::CancellationToken token_;
  std::shared_ptr<SleepState> state_;
  int cancelId_ = 0;
};
}  // namespace detail

inline detail::ClockSleep sleepFor(double seconds, platform::CancellationToken token = {}) {
  return detail::ClockSleep(seconds, std::move(token));
}

}  // namespace ui
