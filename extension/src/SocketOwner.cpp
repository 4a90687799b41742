#include "SocketOwner.h"

#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantry {

SocketOwner::SocketOwner() {
  fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
}

SocketOwner::~SocketOwner() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint32_t> SocketOwner::ownerOf(bool tcp, bool v6, const std::uint8_t *local,
                                                  std::uint16_t localPort, const std::uint8_t *remote,
                                                  std::uint16_t remotePort) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return std::nullopt;
  std::optional<std::uint32_t> uid;
  if (tcp) {
    // TCP names a socket by its own address first.
    uid = ask(tcp, v6, local, localPort, remote, remotePort, localPort);
    if (!uid) uid = ask(tcp, v6, remote, remotePort, local, localPort, localPort);
  } else {
    // UDP, for historical reasons, by its peer's; kernels differ, so both
    // ways are tried until one has answered, then only that one.
    const bool byPeer = udpByPeer_.value_or(true);
    uid = byPeer ? ask(tcp, v6, remote, remotePort, local, localPort, localPort)
                 : ask(tcp, v6, local, localPort, remote, remotePort, localPort);
    if (uid) udpByPeer_ = byPeer;
    else if (!udpByPeer_) {
      uid = byPeer ? ask(tcp, v6, local, localPort, remote, remotePort, localPort)
                   : ask(tcp, v6, remote, remotePort, local, localPort, localPort);
      if (uid) udpByPeer_ = !byPeer;
    }
  }
  return uid;
}

std::optional<std::uint32_t> SocketOwner::ask(bool tcp, bool v6, const std::uint8_t *source, std::uint16_t sourcePort,
                                              const std::uint8_t *destination, std::uint16_t destinationPort,
                                              std::uint16_t ownPort) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = ++sequence_;
  message.request.sdiag_family = v6 ? AF_INET6 : AF_INET;
  message.request.sdiag_protocol = tcp ? IPPROTO_TCP : IPPROTO_UDP;
  message.request.idiag_states = ~0u;
  const std::size_t length = v6 ? 16 : 4;
  std::memcpy(message.request.id.idiag_src, source, length);
  std::memcpy(message.request.id.idiag_dst, destination, length);
  message.request.id.idiag_sport = htons(sourcePort);
  message.request.id.idiag_dport = htons(destinationPort);
  message.request.id.idiag_cookie[0] = message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd_, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) < 0)
    return std::nullopt;
  alignas(nlmsghdr) std::uint8_t buffer[8192];
  for (;;) {
    // The kernel answers within the send; the wait only bounds a kernel that never does.
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) return std::nullopt;
      got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    }
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    int n = int(got);
    for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
      if (h->nlmsg_seq != sequence_) continue;  // a late answer to an earlier request
      if (h->nlmsg_type == NLMSG_ERROR || h->nlmsg_type == NLMSG_DONE) return std::nullopt;
      if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      inet_diag_msg found;
      std::memcpy(&found, NLMSG_DATA(h), sizeof found);
      // Asked the wrong way round, the kernel may name another socket (one
      // bound to the server's port on every address): only the client's counts.
      if (found.id.idiag_sport != htons(ownPort)) return std::nullopt;
      return found.idiag_uid;
    }
  }
}

}  // namespace vantry
