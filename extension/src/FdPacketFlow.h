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

  int fd() const { return fd_; }

 private:
  void run();

  int fd_ = -1;
  bool owns_ = false;
  int wakeFd_ = -1;
  std::mutex mutex_;
  std::condition_variable requested_;
  ReadCompletion pending_;
  bool stopping_ = false;
  std::unique_ptr<std::uint8_t[]> buffers_;  // kMaxBatch * kMaxPacket, touched only as used
  std::mutex joinMutex_;
  std::thread thread_;
};

}  // namespace vantry
