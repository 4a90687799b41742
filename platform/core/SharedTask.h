// One piece of asynchronous work that any number of callers await together:
// the first caller starts it, later callers join it, and every one of them gets
// the same result. Main thread only (no locks); T must be copyable.
#pragma once

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

template <class T>
class SharedTask {
  struct State {
    std::optional<T> result;
    std::vector<std::coroutine_handle<>> waiters;
  };

 public:
  SharedTask() = default;
  // Starts the work at once (QCoro tasks are eager).
  explicit SharedTask(QCoro::Task<T> task) : state_(std::make_shared<State>()) {
    (void)drive(state_, std::move(task));
  }

  bool isValid() const { return bool(state_); }
  bool isRunning() const { return state_ && !state_->result; }

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    T await_resume() const { return *state->result; }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  static QCoro::Task<> drive(std::shared_ptr<State> state, QCoro::Task<T> task) {
    state->result.emplace(co_await task);
    std::vector<std::coroutine_handle<>> waiters;
    waiters.swap(state->waiters);
    for (std::coroutine_handle<> h : waiters) h.resume();
  }

  std::shared_ptr<State> state_;
};

}  // namespace platform
