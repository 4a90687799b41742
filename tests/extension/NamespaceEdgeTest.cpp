// Queries at the edges, through a real TUN device in a network namespace:
// a UDP query larger than the tunnel's MTU reaches the daemon in fragments
// (only the kernel makes them), and is answered alike for every name, with
// TC, and never forwarded half; upstream answers at the edges of DNS (alias
// chains of any length, bytes that do not read as DNS) over UDP and TCP.
#include "NamespaceDaemon.h"

#include <QFile>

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

// With a search domain in the resolver file the daemon took over, a stub
// resolver asks for a blocked name again with the domain appended after the
// NXDOMAIN; that name is refused too, so no program gets the site's address
// (the upstream here answers every name). Other names under the domain pass.
TEST_F(NamespaceDaemon, ABlockedNameWithASearchDomainAppendedIsBlockedToo) {
  const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
  writeFile(resolvConf, "nameserver 192.0.2.53\nsearch home.arpa\n");
  writeBlockSet({QStringLiteral("blocked.example")});
  auto daemon = startDaemon({QStringLiteral("--resolver"), QStringLiteral("resolvconf"), QStringLiteral("--resolv-conf"), resolvConf});
  ASSERT_TRUE(daemon->started());

  const struct {
    const char *name;
    int rcode;
  } rows[] = {
      {"www.blocked.example.home.arpa", 3}, {"blocked.example.home.arpa", 3}, {"mask.icloud.com.home.arpa", 3},
      {"open.example.home.arpa", 0},        {"printer.home.arpa", 0},          {"blocked.example.home.arpa.other", 0},
  };
  for (const auto &row : rows) EXPECT_EQ(rcodeFor(row.name), row.rcode) << row.name;

  // What any program on the machine sees through the rewritten file.
  for (const char *name : {"www.blocked.example", "mask.icloud.com"}) {
    QString out;
    const int code = runInside({QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("mount --bind \"$0\" /etc/resolv.conf && exec getent ahostsv4 \"$1\""),
                                resolvConf, QLatin1String(name)},
                               &out);
    EXPECT_EQ(code, 2) << name << ": " << out.toStdString();
  }
  QString out;
  EXPECT_EQ(runInside({QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$0\" /etc/resolv.conf && exec getent ahostsv4 open.example"),
                       resolvConf},
                      &out),
            0)
      << out.toStdString();
  EXPECT_TRUE(out.contains(QLatin1String("192.0.2.7"))) << out.toStdString();
  stopCleanly(*daemon);
}

// A new network's DHCP client renames its resolver file in while the filter
// runs: its search domain is the one a blocked name now comes back with, and
// its file is what the machine gets back when the filter stops.
TEST_F(NamespaceDaemon, ANewNetworksResolverFileIsTheOneRestoredAndItsSearchDomainBlocks) {
  const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
  writeFile(resolvConf, "nameserver 192.0.2.53\nsearch old.arpa\n");
  writeBlockSet({QStringLiteral("blocked.example")});
  auto daemon = startDaemon({QStringLiteral("--resolver"), QStringLiteral("resolvconf"), QStringLiteral("--resolv-conf"), resolvConf});
  ASSERT_TRUE(daemon->started());
  EXPECT_EQ(rcodeFor("blocked.example.new.arpa"), 0);

  const QByteArray dhcp = "nameserver 198.51.100.7\nsearch new.arpa\n";
  const QString incoming = dir_.filePath(QStringLiteral("resolv.conf.dhclient-new"));
  writeFile(incoming, dhcp);
  ASSERT_EQ(::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(resolvConf).constData()), 0);
  ASSERT_TRUE(waitForFileContaining(resolvConf, "nameserver 10.13.37.1"));
  const QByteArray ours = readFile(resolvConf);
  EXPECT_TRUE(ours.contains("search new.arpa\n")) << ours.toStdString();
  EXPECT_FALSE(ours.contains("old.arpa")) << ours.toStdString();
  // The new search domain counts from before ours was written back.
  EXPECT_EQ(rcodeFor("blocked.example.new.arpa"), 3);
  EXPECT_EQ(rcodeFor("printer.new.arpa"), 0);

  stopCleanly(*daemon);
  EXPECT_EQ(readFile(resolvConf), dhcp);
}

}  // namespace namespace_edge_test
}  // namespace sievegate_test
