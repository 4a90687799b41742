// A wait on the main thread for the first of several racing results (an
// answer, an error, a time-out); later ones are dropped. The waiter resumes
// from the event loop, never inside the signal that delivered the result.
#pragma once

#include "platform/core/Async.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vantry {

template <class T>
class FirstResult : public std::enable_shared_from_this<FirstResult<T>> {
 public:
  // Called once, on the main thread, with the winning result.
  std::function<void()> onFinish;

  bool finished() const { return value_.has_value(); }
  // Main thread only.
  void finish(T value) {
    if (value_) return;
    value_ = std::move(value);
    if (onFinish) std::exchange(onFinish, {})();
    platform::onMain([self = this->shared_from_this()] {
      self->resumed_ = true;
      if (auto h = std::exchange(self->waiter_, {})) h.resume();
    });
  }
  const T &value() const { return *value_; }

  struct Awaiter {
    std::shared_ptr<FirstResult> state;
    bool await_ready() const noexcept { return state->resumed_; }
    void await_suspend(std::coroutine_handle<> h) { state->waiter_ = h; }
    void await_resume() const noexcept {}
  };

 private:
  std::optional<T> value_;
  std::coroutine_handle<> waiter_;
  bool resumed_ = false;
};

}  // namespace vantry
