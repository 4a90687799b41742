// A dispatch-style serial queue: one worker thread runs submitted work in order.
// Stores that own a file do all of its I/O on their queue.
#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Lowers the calling thread to background priority, for a thread of bulk
// work: a smaller share of a busy core, and a thread of normal priority that
// wakes takes the core at once instead of waiting out the worker's time slice.
void moveThreadToBackground();

class SerialQueue {
 public:
  // Bulk work (encoding, writing or freeing a million names) runs in the
  // background (moveThreadToBackground): on a busy core the main thread,
  // waking for its next frame, takes the core from it.
  enum class Priority { normal, background };
  explicit SerialQueue(QString label, Priority priority = Priority::normal);
  ~SerialQueue();  // drains pending work, then stops
  SerialQueue(const SerialQueue &) = delete;
  SerialQueue &operator=(const SerialQueue &) = delete;

  const QString &label() const { return label_; }
  void async(std::function<void()> work);
  // Runs work on the queue and waits for it. Called from the queue itself it runs
  // inline rather than deadlocking.
  void sync(const std::function<void()> &work);
  template <class F>
  auto syncResult(F f) -> decltype(f()) {
    decltype(f()) result{};
    sync([&] { result = f(); });
    return result;
  }
  bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }
  // For a queue kept for the process's life: the application's quit waits
  // for the work already queued, which would otherwise be cut off at exit (a
  // file never written) or run on while the statics it uses are torn down.
  // Takes effect only once the application object exists.
  void drainWhenTheAppQuits();

 private:
  void run();
  QString label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace platform
