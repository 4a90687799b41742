#include "SerialQueue.h"

#include <QCoreApplication>


#include <algorithm>
#include <cstdint>
#include <future>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

void moveThreadToBackground() {
  // Nice 10 (or more, if the thread runs nicer already), and a long time slice
  // (20 ms): since Linux 6.12 a thread that wakes with a shorter slice (every
  // other one) preempts it at once; with equal slices it would wait out the
  // rest of the worker's, a few ms and more between scheduler ticks. Both are
  // the calling thread's own and need no privilege; a kernel without slices
  // of a thread's own keeps the nice value.
  const int nice = std::max(10, ::getpriority(PRIO_PROCESS, id_t(::gettid())));
  struct SchedAttr {
    std::uint32_t size, policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime, deadline, period;
  } attr{};
  attr.size = sizeof attr;
  attr.policy = SCHED_OTHER;
  attr.nice = nice;
  attr.runtime = 20'000'000;  // ns
  if (::syscall(SYS_sched_setattr, 0, &attr, 0) != 0) ::setpriority(PRIO_PROCESS, id_t(::gettid()), nice);
}

SerialQueue::SerialQueue(QString label, Priority priority)
    : label_(std::move(label)), worker_([this, priority] {
        if (priority == Priority::background) moveThreadToBackground();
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

void SerialQueue::drainWhenTheAppQuits() {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app) return;
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { sync([] {}); });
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
