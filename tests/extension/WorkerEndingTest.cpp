// The daemon's worker threads run work that may hold the last reference to
// what owns the worker (a provider locked from a weak pointer while its owner
// lets go). The worker then ends from its own thread: that must neither abort
// (a thread destroyed while joinable) nor touch the freed object afterwards
// (the sanitizer build reports that), and the thread must still end.
#include "FdPacketFlow.h"
#include "UtilityQueue.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace sievegate_test {
namespace worker_ending_test {

using namespace std::chrono_literals;

std::set<QString> threadIds() {
  const QStringList names = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  return {names.begin(), names.end()};
}

// An owner whose last reference the worker's own work drops.
struct Case {
  const char *name;
  // Makes the worker, hands `owner` the only reference to it, and starts
  // work on it that runs `drop` on the worker's thread.
  std::function<void(std::shared_ptr<void> &owner, std::function<void()> drop)> start;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const Case kCases[] = {
    {"UtilityQueue",
     [](std::shared_ptr<void> &owner, std::function<void()> drop) {
       auto queue = std::make_shared<vantry::UtilityQueue>();
       vantry::UtilityQueue *raw = queue.get();
       owner = std::move(queue);
       raw->after(0ms, std::move(drop));
     }},
    {"FdPacketFlow",
     [](std::shared_ptr<void> &owner, std::function<void()> drop) {
       int fds[2];
       ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
       auto flow = std::make_shared<vantry::FdPacketFlow>(fds[0], true);
       vantry::FdPacketFlow *raw = flow.get();
       owner = std::move(flow);
       raw->readPackets([drop = std::move(drop)](const std::vector<vantry::ByteView> &) {
         drop();
         return false;
       });
       const char packet[] = "x";
       ASSERT_EQ(::write(fds[1], packet, sizeof packet), ssize_t(sizeof packet));
       ::close(fds[1]);
     }},
};

class WorkerEnding : public ::testing::TestWithParam<Case> {};

TEST_P(WorkerEnding, AWorkerReleasedByItsOwnWorkEndsCleanly) {
  const std::set<QString> before = threadIds();
  std::shared_ptr<void> owner;
  std::promise<void> dropped;
  GetParam().start(owner, [&owner, &dropped] {
    owner.reset();
    dropped.set_value();
  });
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(dropped.get_future().wait_for(30s), std::future_status::ready) << "the work never ran";
  // The worker goes on alone for a moment; it must end rather than linger.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (threadIds() != before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(threadIds(), before) << "the worker thread is still there";
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkerEnding, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace worker_ending_test
}  // namespace sievegate_test
