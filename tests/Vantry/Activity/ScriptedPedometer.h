// A pedometer that counts steps: it keeps each query until the test answers
// it, in any order, from the main thread or from a thread of its own.
#pragma once

#include "platform/system/Pedometer.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantry::testing {

class ScriptedPedometer : public platform::Pedometer::Source {
 public:
  struct Query {
    platform::Date from, to;
    platform::Pedometer::Handler handler;
  };

  bool available = true;

  bool isStepCountingAvailable() override { return available; }
  void query(platform::Date from, platform::Date to, platform::Pedometer::Handler handler) override {
    const std::lock_guard lock(mutex_);
    queries_.push_back({from, to, std::move(handler)});
  }
  void startUpdates(const void *, platform::Date, platform::Pedometer::Handler) override {}
  void stopUpdates(const void *) override {}

  std::vector<Query> queries() const {
    const std::lock_guard lock(mutex_);
    return queries_;
  }
  size_t count() const { return queries().size(); }

  // Answers the queries with these indices, in this order, each on a thread of
  // its own; `steps` gives the count, or none for a query that fails.
  void answerOffMain(const std::vector<size_t> &order,
                     const std::function<std::optional<qint64>(const Query &)> &steps) {
    const std::vector<Query> all = queries();
    for (size_t i : order) {
      const Query q = all.at(i);
      const std::optional<qint64> n = steps(q);
      std::thread([q, n] {
        if (n) q.handler(platform::PedometerData{*n}, std::nullopt);
        else q.handler(std::nullopt, QStringLiteral("query failed"));
      }).join();
    }
  }
  // Every query not answered yet, in reverse order of asking.
  void answerAllReversed(size_t firstIndex, const std::function<std::optional<qint64>(const Query &)> &steps) {
    std::vector<size_t> order;
    for (size_t i = count(); i > firstIndex; --i) order.push_back(i - 1);
    answerOffMain(order, steps);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Query> queries_;
};

}  // namespace vantry::testing
