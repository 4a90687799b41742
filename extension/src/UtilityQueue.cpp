#include "UtilityQueue.h"
#include "WorkerThread.h"

#include <pthread.h>


namespace vantry {

UtilityQueue::UtilityQueue() : state_(std::make_shared<State>()) {
  thread_ = std::thread([state = state_] {
    // The ordinary priority: a save waits here for its list to go in force,
    // and at nice 10 a busy packet path left it a tenth of the core (a reply
    // after ten seconds and more). The reply's encoding still gives way.
    ::pthread_setname_np(::pthread_self(), "sg-utility");
    run(state);
  });
}

UtilityQueue::~UtilityQueue() { stop(); }

void UtilityQueue::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->timers.clear();
  }
  state_->changed.notify_all();
  std::lock_guard join(joinMutex_);
  endWorkerThread(thread_);
}

int UtilityQueue::schedule(std::chrono::milliseconds first, std::chrono::milliseconds interval,
                           std::function<void()> work) {
  // The work may end this queue on its own thread before the thread is
  // woken: only the state, held here, is touched after it is handed over.
  const std::shared_ptr<State> state = state_;
  int id = 0;
  {
    std::lock_guard lock(state->mutex);
    if (state->stopping) return 0;
    id = state->nextId++;
    state->timers[id] = Timer{Clock::now() + first, interval, std::move(work)};
  }
  state->changed.notify_all();
  return id;
}

void UtilityQueue::cancel(int id) {
  std::lock_guard lock(state_->mutex);
  state_->timers.erase(id);
}

void UtilityQueue::run(const std::shared_ptr<State> &state) {
  std::unique_lock lock(state->mutex);
  auto &timers = state->timers;
  while (!state->stopping) {
    auto next = timers.end();
    for (auto it = timers.begin(); it != timers.end(); ++it)
      if (next == timers.end() || it->second.due < next->second.due) next = it;
    if (next == timers.end()) {
      state->changed.wait(lock);
      continue;
    }
    if (const Clock::time_point due = next->second.due; Clock::now() < due) {
      // A copy: wait_until reads the time again after waking, when cancel()
      // or stop() may have erased the timer it came from.
      state->changed.wait_until(lock, due);
      continue;
    }
    std::function<void()> work = next->second.work;
    if (next->second.interval.count() > 0) next->second.due += next->second.interval;
    else timers.erase(next);
    lock.unlock();
    // Dropped before the lock is taken again: it may hold the last reference
    // to what owns this queue.
    work();
    work = nullptr;
    lock.lock();
  }
}

}  // namespace vantry
