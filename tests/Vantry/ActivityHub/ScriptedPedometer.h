// A pedometer the test scripts: available or not, steps per queried span,
// answered at once or held and then answered from another thread in reverse
// order, as a real one answers on its own queue.
#pragma once

#include "platform/system/Pedometer.h"

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vantry::testing {

// The tests' day: 2024-03-09 00:00 UTC, and moments `hours` from it.
constexpr double kTestDay = 1709942400;
inline platform::Date at(double hours) { return platform::Date::fromUnixSeconds(kTestDay + hours * 3600); }

class ScriptedPedometer : public platform::Pedometer::Source {
 public:
  using Answer = std::function<std::optional<platform::PedometerData>(platform::Date from, platform::Date to)>;

  bool available = true;
  bool hold = false;
  Answer answer = [](platform::Date from, platform::Date to) {
    platform::PedometerData d;
    d.startDate = from;
    d.endDate = to;
    return std::optional<platform::PedometerData>(d);
  };

  bool isStepCountingAvailable() override { return available; }
  void query(platform::Date from, platform::Date to, platform::Pedometer::Handler handler) override {
    std::unique_lock<std::mutex> guard(lock_);
    queries_.emplace_back(from, to);
    if (hold) {
      held_.push_back([this, from, to, handler] { handler(answer(from, to), std::nullopt); });
      return;
    }
    guard.unlock();
    handler(answer(from, to), std::nullopt);
  }
  void startUpdates(const void *, platform::Date, platform::Pedometer::Handler) override {}
  void stopUpdates(const void *) override {}

  std::vector<std::pair<platform::Date, platform::Date>> queries() {
    const std::lock_guard<std::mutex> guard(lock_);
    return queries_;
  }
  void clearQueries() {
    const std::lock_guard<std::mutex> guard(lock_);
    queries_.clear();
  }
  // Answers every held query on a worker thread, the last asked first.
  void releaseReversed() {
    std::vector<std::function<void()>> work;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      work.swap(held_);
    }
    std::thread([work = std::move(work)] {
      for (auto it = work.rbegin(); it != work.rend(); ++it) (*it)();
    }).join();
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<platform::Date, platform::Date>> queries_;
  std::vector<std::function<void()>> held_;
};

}  // namespace vantry::testing
