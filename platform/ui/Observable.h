// Observable services. A service derives from ObservableObject and calls
// publishChange() after it changes something screens show (a Published<T>
// member does that itself). A view whose body reads the object subscribes its
// host; every published change schedules one coalesced pass.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace ui {

namespace detail {
struct ObservableCore {
  std::map<int, std::function<void()>> listeners;
  int next = 1;
  void publish();
};
// Records that the view being built read an observable object.
void trackObservableRead(const std::shared_ptr<ObservableCore> &core);
}  // namespace detail

class ObservableObject {
 public:
  ObservableObject() : core_(std::make_shared<detail::ObservableCore>()) {}
  ObservableObject(const ObservableObject &) : ObservableObject() {}
  ObservableObject &operator=(const ObservableObject &) { return *this; }
  virtual ~ObservableObject() { core_->listeners.clear(); }

  // Listeners are called synchronously after each published change.
  int subscribe(std::function<void()> listener) const {
    const int id = core_->next++;
    core_->listeners.emplace(id, std::move(listener));
    return id;
  }
  void unsubscribe(int id) const { core_->listeners.erase(id); }
  const std::shared_ptr<detail::ObservableCore> &observableCore() const { return core_; }

  // Marks the object as read by the view being built (getters call it).
  void observed() const { detail::trackObservableRead(core_); }
  // Tells observers that something published changed.
  void publishChange() const { core_->publish(); }

 private:
  std::shared_ptr<detail::ObservableCore> core_;
};

// A published member: reading it during a body subscribes the view's host,
// writing it publishes a change of its owner.
template <class T>
class Published {
 public:
  Published(const ObservableObject *owner, T value = T{}) : owner_(owner), value_(std::move(value)) {}
  Published(const Published &) = delete;
  Published &operator=(const Published &) = delete;

  const T &get() const {
    owner_->observed();
    return value_;
  }
  const T &operator()() const { return get(); }
  operator const T &() const { return get(); }
  void set(T value) {
    value_ = std::move(value);
    owner_->publishChange();
  }
  Published &operator=(T value) {
    set(std::move(value));
    return *this;
  }
  template <class F>
  void mutate(F &&f) {
    f(value_);
    owner_->publishChange();
  }

 private:
  const ObservableObject *owner_;
  T value_;
};

}  // namespace ui
