// Joins a load's pedometer queries: handlers (on the pedometer's side) write
// their own slot under the lock; the last one out hands the slots to the main
// thread. The issuing code holds one share until it has sent every query, so
// a pedometer that answers at once cannot finish the load early.
#pragma once

#include "platform/core/Async.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantry {

template <class T>
class PedometerFanIn : public std::enable_shared_from_this<PedometerFanIn<T>> {
 public:
  using Done = std::function<void(std::vector<T>)>;
  static std::shared_ptr<PedometerFanIn> start(size_t slots, Done done) {
    auto fan = std::shared_ptr<PedometerFanIn>(new PedometerFanIn());
    fan->results_.resize(slots);
    fan->done_ = std::move(done);
    return fan;
  }
  void enter() { pending_.fetch_add(1); }
  void store(size_t slot, T value) {
    const std::lock_guard<std::mutex> guard(lock_);
    results_[slot] = std::move(value);
  }
  void leave() {
    if (pending_.fetch_sub(1) != 1) return;
    auto self = this->shared_from_this();
    platform::onMain([self] {
      std::vector<T> results;
      {
        const std::lock_guard<std::mutex> guard(self->lock_);
        results = std::move(self->results_);
      }
      self->done_(std::move(results));
    });
  }

 private:
  PedometerFanIn() = default;
  std::mutex lock_;
  std::vector<T> results_;
  std::atomic<int> pending_{1};
  Done done_;
};

}  // namespace vantry
