// The daemon's timer queue: one thread that runs delayed and repeating work,
// standing in for the global utility-priority queue the provider's timers
// fire on. Work holds the provider weakly; cancelling a timer stops its later firings.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace vantry {

class UtilityQueue {
 public:
  using Clock = std::chrono::steady_clock;

  UtilityQueue();
  // Stops; work not yet run is dropped. Work may hold the last reference to
  // our owner, so this can run on the queue's own thread: the thread then
  // finishes on its own, touching only the shared state.
  ~UtilityQueue();

  // Runs work after `first`, then every `interval` (a zero interval runs it once).
  // Returns an id for cancel(); 0 once stopped.
  int schedule(std::chrono::milliseconds first, std::chrono::milliseconds interval, std::function<void()> work);
  int after(std::chrono::milliseconds delay, std::function<void()> work) {
    return schedule(delay, std::chrono::milliseconds(0), std::move(work));
  }
  void cancel(int id);
  // Drops what waits; work under way ends before this returns (unless it is the caller).
  void stop();

 private:
  struct Timer {
    Clock::time_point due;
    std::chrono::milliseconds interval;
    std::function<void()> work;
  };
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Timer> timers;
    int nextId = 1;
    bool stopping = false;
  };
  static void run(const std::shared_ptr<State> &state);

  std::shared_ptr<State> state_;
  std::mutex joinMutex_;
  std::thread thread_;
};

}  // namespace vantry
