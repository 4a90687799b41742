// A pedometer the test scripts: available or not, steps per queried span.
// Each query is answered at once by `answer`; while `hold` is set it is kept
// until the test answers it, in any order and from threads of their own, as a
// real pedometer answers on its own queue.
#pragma once

#include "platform/system/Pedometer.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantry::testing {

class ScriptedPedometer : public platform::Pedometer::Source {
 public:
  using Answer = std::function<std::optional<platform::PedometerData>(platform::Date from, platform::Date to)>;
  struct Query {
    platform::Date from, to;
    platform::Pedometer::Handler handler;
    bool held = false;
  };

  bool available = true;
  bool hold = false;
  // Empty data for the span unless the test says otherwise.
  Answer answer = [](platform::Date from, platform::Date to) {
    platform::PedometerData d;
    d.startDate = from;
    d.endDate = to;
    return std::optional<platform::PedometerData>(d);
  };

  bool isStepCountingAvailable() override { return available; }
  void query(platform::Date from, platform::Date to, platform::Pedometer::Handler handler) override {
    std::unique_lock lock(mutex_);
    queries_.push_back({from, to, handler, hold});
    if (hold) return;
    lock.unlock();
    handler(answer(from, to), std::nullopt);
  }
  void startUpdates(const void *, platform::Date, platform::Pedometer::Handler) override {}
  void stopUpdates(const void *) override {}

  std::vector<Query> queries() const {
    const std::lock_guard lock(mutex_);
    return queries_;
  }
  size_t count() const { return queries().size(); }
  void clearQueries() {
    const std::lock_guard lock(mutex_);
    queries_.clear();
  }

  // Answers the queries with these indices, in this order, each on a thread of
  // its own; `steps` gives the count, or none for a query that fails.
  void answerOffMain(const std::vector<size_t> &order,
                     const std::function<std::optional<qint64>(const Query &)> &steps) {
    const std::vector<Query> all = release(order);
    for (size_t i : order) {
      const Query &q = all.at(i);
      const std::optional<qint64> n = steps(q);
      std::thread([&q, n] {
        if (n) q.handler(platform::PedometerData{*n}, std::nullopt);
        else q.handler(std::nullopt, QStringLiteral("query failed"));
      }).join();
    }
  }
  // The queries from `firstIndex` on, the last asked first.
  void answerAllReversed(size_t firstIndex, const std::function<std::optional<qint64>(const Query &)> &steps) {
    std::vector<size_t> order;
    for (size_t i = count(); i > firstIndex; --i) order.push_back(i - 1);
    answerOffMain(order, steps);
  }
  // Every held query answered by `answer`, the last asked first, on a worker thread.
  void releaseReversed() {
    std::vector<size_t> order;
    {
      const std::lock_guard lock(mutex_);
      for (size_t i = queries_.size(); i > 0; --i)
        if (queries_[i - 1].held) order.push_back(i - 1);
    }
    const std::vector<Query> all = release(order);
    std::thread([this, &all, &order] {
      for (size_t i : order) all[i].handler(answer(all[i].from, all[i].to), std::nullopt);
    }).join();
  }

 private:
  // A copy of the queries, those in `answered` no longer held.
  std::vector<Query> release(const std::vector<size_t> &answered) {
    const std::lock_guard lock(mutex_);
    for (size_t i : answered)
      if (i < queries_.size()) queries_[i].held = false;
    return queries_;
  }

  mutable std::mutex mutex_;
  std::vector<Query> queries_;
};

}  // namespace vantry::testing
