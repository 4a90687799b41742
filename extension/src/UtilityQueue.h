// The daemon's timer queue: one thread that runs delayed and repeating work,
// standing in for the global utility-priority queue the provider's timers
// fire on. Work holds the provider weakly; cancelling a timer stops its later firings.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace vantry {

class UtilityQueue {
 public:
  using Clock = std::chrono::steady_clock;

  UtilityQueue();
  ~UtilityQueue();  // stops; work not yet run is dropped

  // Runs work after `first`, then every `interval` (a zero interval runs it once).
  // Returns an id for cancel().
  int schedule(std::chrono::milliseconds first, std::chrono::milliseconds interval, std::function<void()> work);
  int after(std::chrono::milliseconds delay, std::function<void()> work) {
    return schedule(delay, std::chrono::milliseconds(0), std::move(work));
  }
  void cancel(int id);
  void stop();

 private:
  struct Timer {
    Clock::time_point due;
    std::chrono::milliseconds interval;
    std::function<void()> work;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, Timer> timers_;
  int nextId_ = 1;
  int running_ = 0;  // the id whose work is running now
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vantry
