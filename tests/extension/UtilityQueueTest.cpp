// The daemon's timer queue. The worker sleeps until the earliest timer is due;
// cancelling that timer or stopping the queue while it sleeps must not leave
// the worker reading the erased timer when it wakes (the sanitizer build
// reports such a read as a use after free).
#include "UtilityQueue.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include <sys/types.h>

namespace sievegate_test {
namespace utility_queue_test {

using namespace std::chrono_literals;
using vantry::UtilityQueue;

std::set<pid_t> threadIds() {
  std::set<pid_t> ids;
  for (const QString &name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    ids.insert(pid_t(name.toInt()));
  return ids;
}

struct ThreadState {
  bool sleeping = false;
  long voluntarySwitches = -1;
};

ThreadState stateOf(pid_t tid) {
  QFile f(QStringLiteral("/proc/self/task/%1/status").arg(tid));
  ThreadState s;
  if (!f.open(QIODevice::ReadOnly)) return s;
  for (const QByteArray &line : f.readAll().split('\n')) {
    if (line.startsWith("State:")) s.sleeping = line.contains("(sleeping)");
    if (line.startsWith("voluntary_ctxt_switches:")) s.voluntarySwitches = line.mid(24).trimmed().toLong();
  }
  return s;
}

// Waits until the worker has blocked again after `switches` (it woke for the
// new timer and went back to sleep on it); the wait is bounded, never timed.
bool waitUntilAsleepAgain(pid_t tid, long switches) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    const ThreadState s = stateOf(tid);
    if (s.sleeping && s.voluntarySwitches > switches) return true;
    std::this_thread::yield();
  }
  return false;
}

enum class Ending { cancelThenScheduleAnother, stop };

class UtilityQueueSleepingWorker : public ::testing::TestWithParam<Ending> {};

TEST_P(UtilityQueueSleepingWorker, ErasingTheTimerItSleepsOnIsSafe) {
  const std::set<pid_t> before = threadIds();
  UtilityQueue queue;
  std::set<pid_t> added;
  for (pid_t id : threadIds())
    if (!before.count(id)) added.insert(id);
  ASSERT_EQ(added.size(), 1u) << "the queue's worker thread";
  const pid_t worker = *added.begin();
  // Asleep with nothing to do first, so the count below is taken at rest.
  ASSERT_TRUE(waitUntilAsleepAgain(worker, -1));
  const long switches = stateOf(worker).voluntarySwitches;

  const int far = queue.after(1h, [] { ADD_FAILURE() << "a cancelled timer ran"; });
  ASSERT_NE(far, 0);
  ASSERT_TRUE(waitUntilAsleepAgain(worker, switches)) << "the worker never went to sleep on the timer";

  if (GetParam() == Ending::stop) {
    queue.stop();  // joins the worker, which wakes with the timer gone
    EXPECT_EQ(queue.after(0ms, [] {}), 0) << "a stopped queue takes no work";
    return;
  }
  queue.cancel(far);
  std::promise<void> ran;
  queue.after(0ms, [&ran] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(30s), std::future_status::ready);
}

INSTANTIATE_TEST_SUITE_P(Endings, UtilityQueueSleepingWorker,
                         ::testing::Values(Ending::cancelThenScheduleAnother, Ending::stop),
                         [](const ::testing::TestParamInfo<Ending> &info) {
                           return info.param == Ending::stop ? std::string("Stop") : std::string("CancelThenScheduleAnother");
                         });

}  // namespace utility_queue_test
}  // namespace sievegate_test
