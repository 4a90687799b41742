// DNS over TCP to the daemon inside a network namespace, from the kernel's
// own TCP as every program on the machine uses it: names nobody answers,
// bursts of connects and programs that hold connections open never take
// TCP lookups away from the others.
#include "NamespaceDaemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace sievegate_test {
namespace namespace_tcp_test {

int rcode(const Bytes &message) { return message[3] & 0x0F; }

using NamespaceTcp = NamespaceDaemon;

// Forty connections each waiting for a name nobody answers all reach the
// upstream at once, and another program's TCP lookup is answered meanwhile.
TEST_F(NamespaceTcp, NamesNobodyAnswersHoldUpNoOtherTcpLookup) {
  writeBlockSet({QStringLiteral("blocked.example")});
  upstream_->setSilentSuffix("silent.example");
  auto daemon = startDaemon({QStringLiteral("--upstream-timeout-ms"), QStringLiteral("60000")});
  ASSERT_TRUE(daemon->started());
  std::vector<int> held;
  for (int i = 0; i < 40; ++i) {
    const int fd = tcpClient();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendFramed(fd, dnsQuery("n" + std::to_string(i) + ".silent.example", {.id = std::uint16_t(i + 1)})));
    held.push_back(fd);
  }
  EXPECT_TRUE(upstream_->waitForTcpQueries(40, std::chrono::seconds(30)))
      << upstream_->tcpQueries() << " of 40 reached the upstream";
  const auto good = askOverTcp(dnsQuery("good.example", {.id = 0x4242}));
  ASSERT_GE(good.size(), 12u) << "no answer over TCP while names nobody answers wait";
  EXPECT_EQ(u16(good, 0), 0x4242);
  EXPECT_EQ(rcode(good), 0);
  const auto blocked = askOverTcp(dnsQuery("www.blocked.example", {.id = 0x4243}));
  ASSERT_GE(blocked.size(), 12u);
  EXPECT_EQ(rcode(blocked), 3);
  for (int fd : held) {
    EXPECT_FALSE(readFramed(fd, 0)) << "a name nobody answers got a reply before its time-out";
    ::close(fd);
  }
  stopCleanly(*daemon);
}

}  // namespace namespace_tcp_test
}  // namespace sievegate_test
