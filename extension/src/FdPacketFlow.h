// A packet flow over a file descriptor that delivers one IP datagram per
// read: a TUN device opened without packet information, or a datagram or
// seqpacket socket. A thread of its own waits for packets when a read is requested.
#pragma once

#include "PacketFlow.h"

#include <memory>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantry {

class FdPacketFlow : public PacketFlow {
 public:
  static constexpr std::size_t kMaxBatch = 64;
  static constexpr std::size_t kMaxPacket = 65535;

  // Takes ownership of the descriptor when `owns` is true.
  FdPacketFlow(int fd, bool owns);
  ~FdPacketFlow() override;

  void readPackets(ReadCompletion completion) override;
  void writePacket(ByteView packet) override;
  void close() override;

  int fd() const { return state_->fd; }

 private:
  // What the thread uses. A completion may drop the last reference to the
  // flow's owner, so the flow can end on its own thread: the thread then
  // finishes on its own, with this state.
  struct State {
    int fd = -1;
    bool owns = false;
    int wakeFd = -1;
    std::mutex mutex;
    std::condition_variable requested;
    ReadCompletion pending;
    // Set under `mutex`; read without it between reads.
    std::atomic<bool> stopping{false};
    std::unique_ptr<std::uint8_t[]> buffers;  // kMaxBatch * kMaxPacket, touched only as used
    ~State();
  };
  static void run(const std::shared_ptr<State> &state);

  std::shared_ptr<State> state_;
  std::mutex joinMutex_;
  std::thread thread_;
};

}  // namespace vantry
