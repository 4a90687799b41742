// Observation for services and screens, without moc. An observable service
// derives from ObservableObject and keeps its published fields in Published<T>.
// Reading a published field while an ObservationTracker is active (the UI host
// installs one around a view's body) records the object, so the host can
// subscribe and rebuild when it changes; writes notify every subscriber. Hosts
// coalesce the notices into one rebuild. Everything runs on the main thread.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace platform {

class ObservableObject;

// Collects the objects read while it is the current tracker on this thread.
class ObservationTracker {
 public:
  ObservationTracker();
  ~ObservationTracker();
  ObservationTracker(const ObservationTracker &) = delete;
  ObservationTracker &operator=(const ObservationTracker &) = delete;
  const std::vector<const ObservableObject *> &objects() const { return objects_; }
  static ObservationTracker *current();
  void record(const ObservableObject *object);

 private:
  ObservationTracker *previous_;
  std::vector<const ObservableObject *> objects_;
};

class ObservableObject {
 public:
  ObservableObject() = default;
  virtual ~ObservableObject();
  ObservableObject(const ObservableObject &) = delete;
  ObservableObject &operator=(const ObservableObject &) = delete;

  using Token = int;
  Token subscribe(std::function<void()> onChange) const;
  void unsubscribe(Token token) const;
  // Increases with every published change; lets a reader tell whether anything changed.
  unsigned long long changeCount() const { return changes_; }

  // Marks a read for the current tracker (published getters call it).
  void access() const {
    if (ObservationTracker *t = ObservationTracker::current()) t->record(this);
  }
  // Tells subscribers that a published field changed.
  void publishChange();

 private:
  mutable std::map<Token, std::function<void()>> subscribers_;
  mutable Token next_ = 1;
  unsigned long long changes_ = 0;
};

// A published field of an ObservableObject.
template <class T>
class Published {
 public:
  explicit Published(ObservableObject *owner, T initial = T{}) : owner_(owner), value_(std::move(initial)) {}
  const T &get() const {
    owner_->access();
    return value_;
  }
  const T &operator()() const { return get(); }
  // Always notifies, as a plain assignment to a published field does.
  void set(T value) {
    value_ = std::move(value);
    owner_->publishChange();
  }
  // Notifies only when the value differs (fields whose observers hear only of changes).
  bool setIfChanged(T value) {
    if (value_ == value) return false;
    set(std::move(value));
    return true;
  }
  Published &operator=(T value) {
    set(std::move(value));
    return *this;
  }
  // Changes the value in place and notifies once.
  template <class F>
  void modify(F f) {
    f(value_);
    owner_->publishChange();
  }

 private:
  ObservableObject *owner_;
  T value_;
};

}  // namespace platform
