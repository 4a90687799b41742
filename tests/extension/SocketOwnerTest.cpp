// Whose socket a packet came from, asked of the kernel as the daemon asks it:
// the kernel, asked the wrong way round or about a socket already gone, may
// name the server's socket instead (bound to the server's port, on every
// address); only a socket bound to the client's own port counts.
#include "SocketOwner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

namespace sievegate_test {
namespace socket_owner_test {

constexpr std::uint32_t kServerUid = 5101, kClientUid = 5102;

// A socket of `type` owned by `uid` (this thread's file-system uid while it is made).
int socketOf(int type, std::uint32_t uid) {
  ::syscall(SYS_setfsuid, uid);
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  ::syscall(SYS_setfsuid, 0);
  return fd;
}

sockaddr_in loopback(std::uint16_t port, bool anyAddress = false) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
  return a;
}

std::uint16_t portOf(int fd) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
  return ntohs(a.sin_port);
}

class SocketOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root (sockets of other uids)";
  }
  // The owner of the client's socket as the daemon asks for it, with a fresh
  // asker that has not yet learnt which way round the kernel names UDP sockets.
  static std::optional<std::uint32_t> ownerOfClient(bool tcp, std::uint16_t clientPort, std::uint16_t serverPort) {
    vantry::SocketOwner owners;
    const std::uint8_t address[4] = {127, 0, 0, 1};
    return owners.ownerOf(tcp, false, address, clientPort, address, serverPort);
  }
};

// A datagram's socket is found while it is open; once it is closed, the only
// socket the kernel still finds is the server's, bound to its port on every
// address, and that is nobody's answer.
TEST_F(SocketOwnerTest, AGoneUdpSocketIsNeverTakenForTheServersSocket) {
  const int server = socketOf(SOCK_DGRAM, kServerUid);
  const sockaddr_in any = loopback(0, true);
  ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr *>(&any), sizeof any), 0);
  const std::uint16_t serverPort = portOf(server);
  const int client = socketOf(SOCK_DGRAM, kClientUid);
  const sockaddr_in to = loopback(serverPort);
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
  const std::uint16_t clientPort = portOf(client);
  EXPECT_EQ(ownerOfClient(false, clientPort, serverPort), std::optional<std::uint32_t>(kClientUid));
  ::close(client);
  EXPECT_EQ(ownerOfClient(false, clientPort, serverPort), std::nullopt);
  ::close(server);
}

// The same over TCP: a connection reset by its client leaves the server's
// listener, which the kernel finds for the reversed pair.
TEST_F(SocketOwnerTest, AGoneTcpConnectionIsNeverTakenForTheListener) {
  const int listener = socketOf(SOCK_STREAM, kServerUid);
  const sockaddr_in at = loopback(0);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  const std::uint16_t serverPort = portOf(listener);
  const int client = socketOf(SOCK_STREAM, kClientUid);
  const sockaddr_in to = loopback(serverPort);
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
  const std::uint16_t clientPort = portOf(client);
  EXPECT_EQ(ownerOfClient(true, clientPort, serverPort), std::optional<std::uint32_t>(kClientUid));
  // Reset, not closed: no TIME_WAIT entry stays behind for the client's port.
  const linger reset{1, 0};
  ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(client);
  EXPECT_EQ(ownerOfClient(true, clientPort, serverPort), std::nullopt);
  ::close(listener);
}

}  // namespace socket_owner_test
}  // namespace sievegate_test
