#include "Observable.h"

namespace platform {
namespace {
thread_local ObservationTracker *currentTracker = nullptr;
}

ObservationTracker::ObservationTracker() : previous_(currentTracker) { currentTracker = this; }
ObservationTracker::~ObservationTracker() { currentTracker = previous_; }
ObservationTracker *ObservationTracker::current() { return currentTracker; }

void ObservationTracker::record(const ObservableObject *object) {
  for (const ObservableObject *o : objects_)
    if (o == object) return;
  objects_.push_back(object);
}

ObservableObject::~ObservableObject() = default;

ObservableObject::Token ObservableObject::subscribe(std::function<void()> onChange) const {
  const Token t = next_++;
  subscribers_[t] = std::move(onChange);
  return t;
}

void ObservableObject::unsubscribe(Token token) const { subscribers_.erase(token); }

void ObservableObject::publishChange() {
  ++changes_;
  // A subscriber may unsubscribe itself while being told.
  auto copy = subscribers_;
  for (auto &[token, cb] : copy)
    if (subscribers_.count(token)) cb();
}

}  // namespace platform
