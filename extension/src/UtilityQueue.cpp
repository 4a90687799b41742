#include "UtilityQueue.h"

#include "platform/core/SerialQueue.h"

namespace vantry {

UtilityQueue::UtilityQueue()
    : thread_([this] {
        // Utility priority: taking in a list of a million names is bulk work
        // that gives way to the packet path, and to the app on a shared core.
        platform::moveThreadToBackground();
        run();
      }) {}

UtilityQueue::~UtilityQueue() { stop(); }

void UtilityQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    timers_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

int UtilityQueue::schedule(std::chrono::milliseconds first, std::chrono::milliseconds interval,
                           std::function<void()> work) {
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return 0;
    id = nextId_++;
    timers_[id] = Timer{Clock::now() + first, interval, std::move(work)};
  }
  changed_.notify_all();
  return id;
}

void UtilityQueue::cancel(int id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

void UtilityQueue::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (next == timers_.end() || it->second.due < next->second.due) next = it;
    if (next == timers_.end()) {
      changed_.wait(lock);
      continue;
    }
    if (const Clock::time_point due = next->second.due; Clock::now() < due) {
      // A copy: wait_until reads the time again after waking, when cancel()
      // or stop() may have erased the timer it came from.
      changed_.wait_until(lock, due);
      continue;
    }
    const int id = next->first;
    std::function<void()> work = next->second.work;
    if (next->second.interval.count() > 0) next->second.due += next->second.interval;
    else timers_.erase(next);
    running_ = id;
    lock.unlock();
    work();
    lock.lock();
    running_ = 0;
  }
}

}  // namespace vantry
