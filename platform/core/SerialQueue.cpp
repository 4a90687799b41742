#include "SerialQueue.h"

#include <future>

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

SerialQueue::SerialQueue(QString label, Priority priority)
    : label_(std::move(label)), worker_([this, priority] {
        // Linux gives each thread its own nice value; raising it needs no privilege.
        if (priority == Priority::background) ::setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
        run();
      }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void SerialQueue::async(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void SerialQueue::sync(const std::function<void()> &work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  auto future = done.get_future();
  async([&] {
    work();
    done.set_value();
  });
  future.wait();
}

void SerialQueue::run() {
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      if (work_.empty()) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    next();
  }
}

}  // namespace platform
