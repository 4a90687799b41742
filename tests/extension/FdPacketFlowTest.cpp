// The packet flow's reads over a seqpacket socketpair (one datagram per
// read, as from the TUN device): a completion armed once takes read after
// read, including packets that come after the descriptor was found empty,
// until it declines or the flow closes; a backlog comes in batches.
#include "FdPacketFlow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace sievegate_test {
namespace fd_packet_flow_test {

using namespace std::chrono_literals;
using vantry::ByteView;

// What one completion was handed: each read's packets, as text.
class Reads {
 public:
  // Takes reads while `keep(reads so far)` holds for the one just taken.
  vantry::PacketFlow::ReadCompletion completion(std::function<bool(std::size_t packets)> keep) {
    return [this, keep = std::move(keep), token = token_](const std::vector<ByteView> &packets) {
      std::lock_guard lock(mutex_);
      std::vector<std::string> read;
      for (const ByteView &p : packets) read.emplace_back(reinterpret_cast<const char *>(p.data()), p.size());
      reads_.push_back(std::move(read));
      const std::size_t total = packets_ += packets.size();
      changed_.notify_all();
      return keep(total);
    };
  }
  // Waits (on the completion, with a deadline only against a hang) until `n` packets came.
  bool waitForPackets(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return packets_ >= n; });
  }
  std::vector<std::vector<std::string>> reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  // Completions made by this recorder that are still alive.
  long alive() const { return token_.use_count() - 1; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::string>> reads_;
  std::size_t packets_ = 0;
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

class FdPacketFlowReads : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    peer_ = fds[1];
    flow_ = std::make_unique<vantry::FdPacketFlow>(fds[0], true);
  }
  void TearDown() override {
    flow_.reset();
    if (peer_ >= 0) ::close(peer_);
  }
  void send(const std::string &packet) {
    ASSERT_EQ(::write(peer_, packet.data(), packet.size()), ssize_t(packet.size()));
  }

  int peer_ = -1;
  std::unique_ptr<vantry::FdPacketFlow> flow_;
};

TEST_F(FdPacketFlowReads, AnArmedCompletionTakesEveryReadUntilItDeclines) {
  Reads first, second;
  flow_->readPackets(first.completion([](std::size_t packets) { return packets < 3; }));
  // One at a time, each after the flow found nothing more to read.
  for (std::size_t i = 1; i <= 3; ++i) {
    send("query " + std::to_string(i));
    ASSERT_TRUE(first.waitForPackets(i)) << "packet " << i << " never reached the completion armed once";
  }
  const std::vector<std::vector<std::string>> one = {{"query 1"}, {"query 2"}, {"query 3"}};
  EXPECT_EQ(first.reads(), one);
  // Declined: the next packet waits for the next request.
  send("query 4");
  flow_->readPackets(second.completion([](std::size_t) { return true; }));
  ASSERT_TRUE(second.waitForPackets(1));
  EXPECT_EQ(second.reads(), (std::vector<std::vector<std::string>>{{"query 4"}}));
  EXPECT_EQ(first.reads(), one) << "a completion that declined was called again";
  EXPECT_EQ(first.alive(), 0) << "a completion that declined is still held";

  // Closing ends the armed completion: released, never called again.
  flow_->close();
  EXPECT_EQ(second.alive(), 0) << "the flow still holds its completion after close";
}

TEST_F(FdPacketFlowReads, ABacklogComesInFullBatchesThenTheRest) {
  const std::size_t backlog = vantry::FdPacketFlow::kMaxBatch * 2 + 6;
  for (std::size_t i = 0; i < backlog; ++i) send(std::to_string(i));
  Reads reads;
  flow_->readPackets(reads.completion([](std::size_t) { return true; }));
  ASSERT_TRUE(reads.waitForPackets(backlog));
  std::vector<std::size_t> sizes;
  std::size_t next = 0;
  for (const auto &read : reads.reads()) {
    sizes.push_back(read.size());
    for (const std::string &packet : read) EXPECT_EQ(packet, std::to_string(next++)) << "a packet lost or out of order";
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{vantry::FdPacketFlow::kMaxBatch, vantry::FdPacketFlow::kMaxBatch, 6}));
}

}  // namespace fd_packet_flow_test
}  // namespace sievegate_test
