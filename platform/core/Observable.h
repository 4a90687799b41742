// Observation for services and screens, without moc. An observable service
// derives from ObservableObject and keeps its published fields in Published<T>.
// Reading a published field while a read sink is installed (the UI host
// installs one around a view's body) records the object's core, so the host
// can subscribe and rebuild when it changes; writes notify every subscriber
// synchronously and hosts coalesce the notices into one pass. The core is
// shared, so a host may outlive the object it watched. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
struct ObservableCore {
  std::map<int, std::function<void()>> listeners;
  int next = 1;
  unsigned long long changes = 0;
  void publish();
};
// Records that the view being built read an observable object.
void trackObservableRead(const std::shared_ptr<ObservableCore> &core);
// Installs the vector that collects reads on this thread; returns the previous one.
std::vector<std::shared_ptr<ObservableCore>> *setObservableReadSink(
    std::vector<std::shared_ptr<ObservableCore>> *sink);
}  // namespace detail

class ObservableObject {
 public:
  ObservableObject() : core_(std::make_shared<detail::ObservableCore>()) {}
  // A copy is a new object with no observers.
  ObservableObject(const ObservableObject &) : ObservableObject() {}
  ObservableObject &operator=(const ObservableObject &) { return *this; }
  virtual ~ObservableObject() { core_->listeners.clear(); }

  using Token = int;
  // Listeners are called synchronously after each published change.
  Token subscribe(std::function<void()> listener) const {
    const int id = core_->next++;
    core_->listeners.emplace(id, std::move(listener));
    return id;
  }
  void unsubscribe(Token id) const { core_->listeners.erase(id); }
  const std::shared_ptr<detail::ObservableCore> &observableCore() const { return core_; }
  // Grows with every published change.
  unsigned long long changeCount() const { return core_->changes; }

  // Marks the object as read by the view being built (published getters call it).
  void observed() const { detail::trackObservableRead(core_); }
  void access() const { observed(); }
  // Tells observers that something published changed.
  void publishChange() const { core_->publish(); }

 private:
  std::shared_ptr<detail::ObservableCore> core_;
};

// A published field: reading it during a body subscribes the view's host,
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
  // Always notifies, as a plain assignment to a published field does.
  void set(T value) {
    value_ = std::move(value);
    owner_->publishChange();
  }
  Published &operator=(T value) {
    set(std::move(value));
    return *this;
  }
  // Notifies only when the value differs (fields whose observers hear only of changes).
  bool setIfChanged(T value) {
    if (value_ == value) return false;
    set(std::move(value));
    return true;
  }
  // Changes the value in place and notifies once.
  template <class F>
  void mutate(F &&f) {
    f(value_);
    owner_->publishChange();
  }
  template <class F>
  void modify(F &&f) {
    mutate(std::forward<F>(f));
  }

 private:
  const ObservableObject *owner_;
  T value_;
};

}  // namespace platform
