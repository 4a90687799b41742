// Who owns the local socket a packet came from, asked of the kernel's socket
// diagnostics (NETLINK_SOCK_DIAG): every program on the machine shares the
// tunnel's source address and any of them opens a thousand ports, but a
// socket's owner (its uid) is the one thing a flood cannot multiply cheaply.
// One request costs a round trip to the kernel: callers ask only while their
// slots run short, and answers are kept for a moment per address and port.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string>

namespace vantry {

class SocketOwner {
 public:
  SocketOwner();
  ~SocketOwner();
  SocketOwner(const SocketOwner &) = delete;
  SocketOwner &operator=(const SocketOwner &) = delete;

  // The uid of the socket bound to local:localPort that sent to remote:remotePort
  // (addresses of 4 or 16 bytes, in network order); none when the kernel knows no such socket.
  std::optional<std::uint32_t> ownerOf(bool tcp, bool v6, const std::uint8_t *local, std::uint16_t localPort,
                                       const std::uint8_t *remote, std::uint16_t remotePort);

 private:
  std::optional<std::uint32_t> ask(bool tcp, bool v6, const std::uint8_t *source, std::uint16_t sourcePort,
                                   const std::uint8_t *destination, std::uint16_t destinationPort);
  struct Known {
    std::optional<std::uint32_t> uid;
    std::chrono::steady_clock::time_point at;
  };
  std::mutex mutex_;
  int fd_ = -1;
  std::uint32_t sequence_ = 0;
  std::unordered_map<std::string, Known> known_;
};

}  // namespace vantry
