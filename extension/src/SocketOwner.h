// Who owns the local socket a packet came from, asked of the kernel's socket
// diagnostics (NETLINK_SOCK_DIAG): every program on the machine shares the
// tunnel's source address and any of them opens a thousand ports, but a
// socket's owner (its uid) is the one thing a flood cannot multiply cheaply.
// One request costs a round trip to the kernel (a lookup in its socket
// table): callers ask only while their slots run short. No answer is kept
// for a port: a port freed is soon another program's (a flood closing each
// socket after one datagram frees thousands a second), and a kept owner, or
// a kept "no such socket", would outlive the socket it was asked about.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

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
  // The uid of the socket the kernel finds for the pair, when it is the one bound to `ownPort`.
  std::optional<std::uint32_t> ask(bool tcp, bool v6, const std::uint8_t *source, std::uint16_t sourcePort,
                                   const std::uint8_t *destination, std::uint16_t destinationPort, std::uint16_t ownPort);
  std::mutex mutex_;
  int fd_ = -1;
  std::uint32_t sequence_ = 0;
  // Which way round the kernel names a UDP socket, once it has said.
  std::optional<bool> udpByPeer_;
};

}  // namespace vantry
