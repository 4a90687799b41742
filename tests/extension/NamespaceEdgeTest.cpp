// Queries at the edges, through a real TUN device in a network namespace:
// a UDP query larger than the tunnel's MTU reaches the daemon in fragments
// (only the kernel makes them), and is answered alike for every name, with
// TC, and never forwarded half; upstream answers at the edges of DNS (alias
// chains of any length, bytes that do not read as DNS) over UDP and TCP.
#include "NamespaceDaemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace sievegate_test {
namespace namespace_edge_test {

// A query carrying an EDNS padding option of `padding` bytes.
Bytes paddedQuery(const std::string &name, std::size_t padding, std::uint16_t id) {
  Bytes q = dnsQuery(name, {.id = id});
  const std::size_t rdlength = 4 + padding;
  const std::uint8_t opt[] = {0, 0, 41, 0x04, 0xD0, 0, 0, 0, 0, std::uint8_t(rdlength >> 8), std::uint8_t(rdlength),
                              0, 12, std::uint8_t(padding >> 8), std::uint8_t(padding)};
  q.insert(q.end(), opt, opt + sizeof opt);
  q.resize(q.size() + padding, 0);
  q[11] = 1;
  return q;
}

TEST_F(NamespaceDaemon, AQueryLargerThanTheTunnelsMtuIsAnsweredWithTcForEveryName) {
  writeBlockSet({QStringLiteral("blocked.example")});
  auto daemon = startDaemon();
  ASSERT_TRUE(daemon->started());
  int v6 = -1;
  inside([&] {
    v6 = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(53);
    ::inet_pton(AF_INET6, "fd00:13:37::1", &a.sin6_addr);
    ::connect(v6, reinterpret_cast<sockaddr *>(&a), sizeof a);
  });
  const int v4 = clientSocket();
  const int forwardedBefore = upstream_->queries();
  std::uint16_t id = 0x5100;
  for (const int fd : {v4, v6})
    for (const std::string name : {"open.example", "www.blocked.example"})
      for (const std::size_t padding : {std::size_t(3000), std::size_t(20000)}) {
        SCOPED_TRACE(name + (fd == v4 ? " over IPv4, " : " over IPv6, ") + std::to_string(padding));
        const auto reply = ask(fd, paddedQuery(name, padding, ++id));
        ASSERT_TRUE(reply);
        std::string why;
        EXPECT_TRUE(wellFormedDNS(*reply, &why)) << why;
        EXPECT_EQ((*reply)[2] & 0x02, 0x02);  // TC: ask again over TCP
        EXPECT_EQ((*reply)[3] & 0x0F, 0);
      }
  EXPECT_EQ(upstream_->queries(), forwardedBefore);
  // A query that fits is decided as ever.
  EXPECT_EQ(rcodeFor("www.blocked.example"), 3);
  EXPECT_EQ(rcodeFor("open.example"), 0);
  ::close(v4);
  ::close(v6);
  stopCleanly(*daemon);
}

TEST_F(NamespaceDaemon, UpstreamAnswersArePassedOnlyWhenReadToTheirEnd) {
  writeBlockSet({QStringLiteral("blocked.example")});
  const std::vector<std::string> blockedChain = longChain(1001, "long-cdn.example", "x.blocked.example");
  const std::vector<std::string> cleanChain = longChain(1001, "long-cdn.example");
  upstream_->setCustomAnswer("chain.example", [blockedChain](ByteView q) { return dnsAliasAnswer(q, blockedChain); });
  upstream_->setCustomAnswer("c33.example", [](ByteView q) {
    return dnsAliasAnswer(q, longChain(33, "long-cdn.example", "www.blocked.example"));
  });
  upstream_->setCustomAnswer("clean.example", [cleanChain](ByteView q) { return dnsAliasAnswer(q, cleanChain); });
  const Bytes sample = dnsQuery("sample.example");
  const std::size_t malformed = malformedAnswers(sample).size(), odd = oddWellFormedAnswers(sample).size();
  auto nameOf = [](const char *kind, std::size_t i) { return kind + std::to_string(i) + ".example"; };
  for (std::size_t i = 0; i < malformed; ++i)
    upstream_->setCustomAnswer(nameOf("bad", i), [i](ByteView q) { return malformedAnswers(q)[i].answer; });
  for (std::size_t i = 0; i < odd; ++i)
    upstream_->setCustomAnswer(nameOf("odd", i), [i](ByteView q) { return oddWellFormedAnswers(q)[i].answer; });
  auto daemon = startDaemon();
  ASSERT_TRUE(daemon->started());
  const int fd = clientSocket();
  std::uint16_t id = 0x6100;

  // The blocked name at the chain's 33rd and 1,001st step, over UDP and TCP.
  for (const std::string name : {"c33.example", "chain.example"}) {
    SCOPED_TRACE(name);
    const auto udp = askWithRetries(fd, dnsQuery(name, {.id = ++id}), 10);
    ASSERT_TRUE(udp);
    EXPECT_EQ((*udp)[3] & 0x0F, 3);
    const Bytes tcp = askOverTcp(dnsQuery(name, {.id = ++id}));
    ASSERT_GE(tcp.size(), 12u);
    EXPECT_EQ(tcp[3] & 0x0F, 3);
  }
  // A clean one arrives whole over TCP (62 KB).
  const Bytes cleanQuery = dnsQuery("clean.example", {.id = ++id});
  EXPECT_EQ(askOverTcp(cleanQuery), dnsAliasAnswer(cleanQuery, cleanChain));

  for (std::size_t i = 0; i < malformed; ++i) {
    SCOPED_TRACE(malformedAnswers(sample)[i].what);
    const auto reply = askWithRetries(fd, dnsQuery(nameOf("bad", i), {.id = ++id, .edns = true}), 10);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[3] & 0x0F, 2);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(*reply, &why)) << why;
  }
  for (std::size_t i = 0; i < odd; ++i) {
    const Bytes query = dnsQuery(nameOf("odd", i), {.id = ++id, .edns = true});
    SCOPED_TRACE(oddWellFormedAnswers(query)[i].what);
    const auto reply = askWithRetries(fd, query, 10);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, oddWellFormedAnswers(query)[i].answer);
  }
  ::close(fd);
  stopCleanly(*daemon);
}

}  // namespace namespace_edge_test
}  // namespace sievegate_test
