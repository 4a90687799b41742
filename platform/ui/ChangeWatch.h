// A value that a view watches between passes (onChange, implicit animations,
// task ids): it compares itself with the previous pass's value.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

namespace ui {

struct ChangeWatch {
  virtual ~ChangeWatch() = default;
  virtual bool differs(const ChangeWatch &previous) const = 0;
  // Calls the action with the previous value (or the current one when none).
  virtual void fire(const ChangeWatch *previous) const = 0;
  bool initial = false;
};

namespace detail {
template <class T>
class ValueWatch final : public ChangeWatch {
 public:
  using Action = std::function<void(const T &, const T &)>;
  ValueWatch(T value, Action action) : value_(std::move(value)), action_(std::move(action)) {}
  bool differs(const ChangeWatch &previous) const override {
    auto *p = dynamic_cast<const ValueWatch *>(&previous);
    if (!p) return true;
    if constexpr (std::equality_comparable<T>) return !(p->value_ == value_);
    else return true;
  }
  void fire(const ChangeWatch *previous) const override {
    if (!action_) return;
    auto *p = dynamic_cast<const ValueWatch *>(previous);
    action_(p ? p->value_ : value_, value_);
  }
  const T &value() const { return value_; }

 private:
  T value_;
  Action action_;
};

template <class T>
std::shared_ptr<const ChangeWatch> watchValue(T value, std::function<void(const T &, const T &)> action = {}) {
  return std::make_shared<ValueWatch<T>>(std::move(value), std::move(action));
}
}  // namespace detail

}  // namespace ui
