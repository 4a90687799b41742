// View state and bindings. A State is a handle onto a cell that the host keeps
// for one view identity; writing it schedules a pass. A Binding is a getter and
// a setter, so a child can change state that its parent owns.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace ui {

namespace detail {

// The host side of a state cell: writes tell it to schedule a pass.
class Invalidator {
 public:
  virtual ~Invalidator() = default;
  virtual void stateChanged() = 0;
};

struct StateCellBase {
  explicit StateCellBase(std::type_index t) : type(t) {}
  virtual ~StateCellBase() = default;
  std::type_index type;
  std::weak_ptr<Invalidator> host;
  void notify() const {
    if (auto h = host.lock()) h->stateChanged();
  }
};

template <class T>
struct StateCell final : StateCellBase {
  explicit StateCell(T v) : StateCellBase(typeid(T)), value(std::move(v)) {}
  T value;
};

}  // namespace detail

template <class T>
class Binding {
 public:
  Binding() = default;
  Binding(std::function<T()> get, std::function<void(const T &)> set) : get_(std::move(get)), set_(std::move(set)) {}
  static Binding constant(T value) {
    return Binding([value] { return value; }, [](const T &) {});
  }

  T get() const { return get_ ? get_() : T{}; }
  T operator*() const { return get(); }
  void set(const T &value) const {
    if (set_) set_(value);
  }
  const Binding &operator=(const T &value) const {
    set(value);
    return *this;
  }
  explicit operator bool() const { return bool(get_); }

  // A binding to a part of this value: get extracts it, put writes it back.
  template <class U>
  Binding<U> project(std::function<U(const T &)> get, std::function<void(T &, const U &)> put) const {
    Binding self = *this;
    return Binding<U>([self, get] { return get(self.get()); },
                      [self, put](const U &u) {
                        T v = self.get();
                        put(v, u);
                        self.set(v);
                      });
  }
  template <class U, class C = T>
    requires std::is_class_v<C>
  Binding<U> member(U C::*field) const {
    return project<U>([field](const T &t) { return t.*field; }, [field](T &t, const U &u) { t.*field = u; });
  }

 private:
  std::function<T()> get_;
  std::function<void(const T &)> set_;
};

// True while an optional holds a value; setting it false clears the optional.
template <class T>
Binding<bool> isPresent(Binding<std::optional<T>> item) {
  return Binding<bool>([item] { return item.get().has_value(); },
                       [item](const bool &on) {
                         if (!on) item.set(std::nullopt);
                       });
}

template <class T>
class State {
 public:
  State() = default;
  explicit State(std::shared_ptr<detail::StateCell<T>> cell) : cell_(std::move(cell)) {}

  const T &get() const { return cell_->value; }
  const T &operator*() const { return cell_->value; }
  const T *operator->() const { return &cell_->value; }

  // Writing an equal value changes nothing and schedules no pass.
  void set(T value) const {
    if constexpr (std::equality_comparable<T>) {
      if (cell_->value == value) return;
    }
    cell_->value = std::move(value);
    cell_->notify();
  }
  const State &operator=(T value) const {
    set(std::move(value));
    return *this;
  }
  // Changes the value in place and schedules a pass.
  template <class F>
  void mutate(F &&f) const {
    f(cell_->value);
    cell_->notify();
  }
  Binding<T> binding() const {
    auto cell = cell_;
    return Binding<T>([cell] { return cell->value; },
                      [cell](const T &v) { State(cell).set(v); });
  }
  bool isValid() const { return bool(cell_); }

 private:
  std::shared_ptr<detail::StateCell<T>> cell_;
};

}  // namespace ui
