// DNS over TCP through the packet flow, the way the kernel's TCP talks to the
// tunnel: the handshake, a blocked name answered NXDOMAIN by the same decision
// as over UDP, a forwarded answer too large for a datagram arriving whole in
// several segments, our bytes sent again when the client shows it missed
// them, and the close.
#include "TunnelFixture.h"

#include <arpa/inet.h>

#include <cstring>
#include <future>

namespace sievegate_test {
namespace tcp_dns_test {

using namespace vantry;

constexpr std::uint8_t kFin = 0x01, kSyn = 0x02, kRst = 0x04, kPsh = 0x08, kAck = 0x10;

struct Segment {
  std::uint16_t port = 0;  // the client's
  std::uint32_t seq = 0, ack = 0;
  std::uint8_t flags = 0;
  Bytes payload;
};

// A TCP segment from the machine (10.13.37.2:40001 unless told) to the tunnel's DNS address.
Bytes segment(std::uint32_t seq, std::uint32_t ack, std::uint8_t flags, ByteView payload = {},
              std::uint16_t port = 40001) {
  Bytes p(40 + payload.size(), 0);
  p[0] = 0x45;
  p[2] = std::uint8_t(p.size() >> 8);
  p[3] = std::uint8_t(p.size());
  p[8] = 64;
  p[9] = 6;
  ::inet_pton(AF_INET, "10.13.37.2", p.data() + 12);
  ::inet_pton(AF_INET, "10.13.37.1", p.data() + 16);
  std::uint8_t *t = p.data() + 20;
  t[0] = std::uint8_t(port >> 8);
  t[1] = std::uint8_t(port);
  t[3] = 53;
  for (int i = 0; i < 4; ++i) {
    t[4 + i] = std::uint8_t(seq >> (24 - 8 * i));
    t[8 + i] = std::uint8_t(ack >> (24 - 8 * i));
  }
  t[12] = 5 << 4;
  t[13] = flags;
  t[14] = t[15] = 0xFF;
  if (!payload.empty()) std::memcpy(t + 20, payload.data(), payload.size());
  return p;
}

// Checks the checksums and reads a segment the provider wrote.
std::optional<Segment> parse(ByteView p) {
  if (p.size() < 40 || p[9] != 6 || !ipv4ChecksumValid(p)) return std::nullopt;
  const std::size_t total = u16(p, 2);
  const std::uint8_t *t = p.data() + 20;
  std::uint32_t sum = 0;
  for (std::size_t i = 12; i < 20; i += 2) sum += u16(p, i);
  sum += 6 + std::uint32_t(total - 20);
  for (std::size_t i = 20; i + 1 < total; i += 2) sum += u16(p, i);
  if ((total - 20) % 2) sum += std::uint32_t(p[total - 1]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  if (sum != 0xFFFF) return std::nullopt;
  Segment s;
  s.port = u16(p, 22);
  s.seq = (std::uint32_t(t[4]) << 24) | (std::uint32_t(t[5]) << 16) | (std::uint32_t(t[6]) << 8) | t[7];
  s.ack = (std::uint32_t(t[8]) << 24) | (std::uint32_t(t[9]) << 16) | (std::uint32_t(t[10]) << 8) | t[11];
  s.flags = t[13];
  const std::size_t offset = 20 + std::size_t(t[12] >> 4) * 4;
  s.payload.assign(p.begin() + std::ptrdiff_t(offset), p.begin() + std::ptrdiff_t(total));
  return s;
}

Bytes framed(const Bytes &message) {
  Bytes out = {std::uint8_t(message.size() >> 8), std::uint8_t(message.size())};
  out.insert(out.end(), message.begin(), message.end());
  return out;
}

class TcpDns : public TunnelFixture {
 protected:
  std::optional<Segment> next() {
    auto packet = host_->receive();
    if (!packet) return std::nullopt;
    return parse(*packet);
  }
  // Opens a connection; our next sequence number and the provider's.
  void connect() {
    host_->send(segment(1000, 0, kSyn));
    const auto synAck = next();
    ASSERT_TRUE(synAck);
    ASSERT_EQ(synAck->flags, kSyn | kAck);
    ASSERT_EQ(synAck->ack, 1001u);
    ours_ = 1001;
    theirs_ = synAck->seq + 1;
    host_->send(segment(ours_, theirs_, kAck));
  }
  // Sends one framed query and reads segments until one whole reply is in.
  Bytes ask(const Bytes &query, bool loseFirstReplySegment = false) {
    const Bytes bytes = framed(query);
    host_->send(segment(ours_, theirs_, kAck | kPsh, bytes));
    ours_ += std::uint32_t(bytes.size());
    Bytes stream;
    bool lost = false;
    while (stream.size() < 2 || stream.size() < 2u + u16(stream, 0)) {
      const auto s = next();
      if (!s) {
        ADD_FAILURE() << "no segment";
        return {};
      }
      // Only the next bytes are taken (a segment after a gap is dropped; a
      // pure ACK of the previous query may still be on its way).
      if (s->payload.empty() || s->seq != theirs_ + std::uint32_t(stream.size())) continue;
      EXPECT_EQ(s->ack, ours_);
      if (loseFirstReplySegment && !lost) {
        // As if it never arrived: the client says again what it has.
        lost = true;
        host_->send(segment(ours_, theirs_, kAck));
        continue;
      }
      stream.insert(stream.end(), s->payload.begin(), s->payload.end());
      host_->send(segment(ours_, theirs_ + std::uint32_t(stream.size()), kAck));
    }
    theirs_ += std::uint32_t(stream.size());
    return Bytes(stream.begin() + 2, stream.end());
  }
  std::uint32_t ours_ = 0, theirs_ = 0;
};

TEST_F(TcpDns, BlockedNamesGetNxdomainAndLargeAnswersArriveWhole) {
  startProvider();
  applyLists({QStringLiteral("blocked.example")}, {});
  upstream_->setLongTxt("long.example", 3000);
  connect();

  const Bytes blocked = ask(dnsQuery("www.blocked.example", {.id = 0x7101}));
  std::string why;
  ASSERT_TRUE(wellFormedDNS(blocked, &why)) << why;
  EXPECT_EQ(u16(blocked, 0), 0x7101);
  EXPECT_EQ(blocked[3] & 0x0F, 3);

  const Bytes large = ask(dnsQuery("long.example", {.id = 0x7102, .qtype = 16}));
  ASSERT_TRUE(wellFormedDNS(large, &why)) << why;
  EXPECT_EQ(u16(large, 0), 0x7102);
  EXPECT_EQ(large[3] & 0x0F, 0);
  EXPECT_GT(large.size(), 3000u);

  // A second reply whose first segment the client missed comes again.
  const Bytes again = ask(dnsQuery("long.example", {.id = 0x7103, .qtype = 16}), true);
  EXPECT_EQ(u16(again, 0), 0x7103);
  EXPECT_EQ(again.size(), large.size());
  EXPECT_EQ(upstream_->tcpQueries(), 2);
  EXPECT_EQ(upstream_->queries(), 0);

  // The client closes; the provider closes too.
  host_->send(segment(ours_, theirs_, kFin | kAck));
  const auto fin = next();
  ASSERT_TRUE(fin);
  EXPECT_EQ(fin->flags & (kFin | kAck), kFin | kAck);
  EXPECT_EQ(fin->ack, ours_ + 1);
  host_->send(segment(ours_ + 1, fin->seq + 1, kAck));

  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  EXPECT_EQ(s.counts.at(QStringLiteral("blocked")), 1);
  EXPECT_EQ(s.counts.at(QStringLiteral("forwarded")), 2);
  EXPECT_EQ(s.counts.at(QStringLiteral("answered")), 2);
  // A segment of a connection that is gone gets a reset.
  host_->send(segment(ours_ + 1, theirs_ + 1, kAck | kPsh, framed(dnsQuery("late.example"))));
  const auto reset = next();
  ASSERT_TRUE(reset);
  EXPECT_TRUE(reset->flags & kRst);
}

TEST_F(TcpDns, AnAnswerAliasingABlockedNameIsAnsweredNxdomain) {
  startProvider();
  applyLists({QStringLiteral("blocked.example")}, {QStringLiteral("mine.example")});
  for (const std::string name : {"alias.example", "mine.example"})
    upstream_->setCustomAnswer(name, [](ByteView query) { return dnsAliasAnswer(query, {"cdn.example", "www.blocked.example"}); });
  connect();
  const Bytes aliased = ask(dnsQuery("alias.example", {.id = 0x7201}));
  EXPECT_EQ(u16(aliased, 0), 0x7201);
  EXPECT_EQ(aliased[3] & 0x0F, 3);
  EXPECT_EQ(u16(aliased, 6), 0);
  const Bytes allowed = ask(dnsQuery("mine.example", {.id = 0x7202}));
  EXPECT_EQ(allowed[3] & 0x0F, 0);
  EXPECT_EQ(u16(allowed, 6), 3);
  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  EXPECT_EQ(s.counts.at(QStringLiteral("blocked")), 1);
}

// Over TCP as over UDP: a chain of any length is followed to its end (1,001
// steps, 62 KB), an answer that does not read as DNS gets SERVFAIL, and odd
// ones that do pass byte for byte.
TEST_F(TcpDns, AnAnswerIsPassedOnlyWhenReadToItsEnd) {
  startProvider();
  applyLists({QStringLiteral("blocked.example")}, {});
  const std::vector<std::string> blockedChain = longChain(1001, "long-cdn.example", "x.blocked.example");
  const std::vector<std::string> cleanChain = longChain(1001, "long-cdn.example");
  upstream_->setCustomAnswer("chain.example", [blockedChain](ByteView q) { return dnsAliasAnswer(q, blockedChain); });
  upstream_->setCustomAnswer("clean.example", [cleanChain](ByteView q) { return dnsAliasAnswer(q, cleanChain); });
  const Bytes sample = dnsQuery("sample.example");
  const std::size_t malformed = malformedAnswers(sample).size(), odd = oddWellFormedAnswers(sample).size();
  auto nameOf = [](const char *kind, std::size_t i) { return kind + std::to_string(i) + ".example"; };
  for (std::size_t i = 0; i < malformed; ++i)
    upstream_->setCustomAnswer(nameOf("bad", i), [i](ByteView q) { return malformedAnswers(q)[i].answer; });
  for (std::size_t i = 0; i < odd; ++i)
    upstream_->setCustomAnswer(nameOf("odd", i), [i](ByteView q) { return oddWellFormedAnswers(q)[i].answer; });
  connect();

  const Bytes blocked = ask(dnsQuery("chain.example", {.id = 0x7301}));
  EXPECT_EQ(u16(blocked, 0), 0x7301);
  EXPECT_EQ(blocked[3] & 0x0F, 3);
  EXPECT_EQ(u16(blocked, 6), 0);
  const Bytes cleanQuery = dnsQuery("clean.example", {.id = 0x7302});
  const Bytes clean = ask(cleanQuery);
  EXPECT_GT(clean.size(), 60000u);
  EXPECT_EQ(clean, dnsAliasAnswer(cleanQuery, cleanChain));

  for (std::size_t i = 0; i < malformed; ++i) {
    SCOPED_TRACE(malformedAnswers(sample)[i].what);
    const Bytes reply = ask(dnsQuery(nameOf("bad", i), {.id = std::uint16_t(0x7400 + i)}));
    ASSERT_GE(reply.size(), 12u);
    EXPECT_EQ(u16(reply, 0), 0x7400 + i);
    EXPECT_EQ(reply[3] & 0x0F, 2);
    std::string why;
    EXPECT_TRUE(wellFormedDNS(reply, &why)) << why;
  }
  for (std::size_t i = 0; i < odd; ++i) {
    const Bytes query = dnsQuery(nameOf("odd", i), {.id = std::uint16_t(0x7500 + i)});
    SCOPED_TRACE(oddWellFormedAnswers(query)[i].what);
    EXPECT_EQ(ask(query), oddWellFormedAnswers(query)[i].answer);
  }
  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  EXPECT_EQ(s.counts.at(QStringLiteral("blocked")), 1);
}

// Other programs opening connections four times faster than the table holds
// them (1,000 handshakes left idle) push out idle connections only: one
// waiting for the upstream's answer and one holding part of a query are
// kept, and both get their answers.
TEST_F(TcpDns, AConnectFloodNeverPushesOutAConnectionHoldingAQuery) {
  startProvider();
  applyLists({QStringLiteral("blocked.example")}, {});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  upstream_->setCustomAnswer("held.example", [released](ByteView q) {
    released.wait_for(std::chrono::seconds(30));
    return dnsAnswer(q, {"192.0.2.7"});
  });
  // The next segment to a client port, others (the flood's) passed over.
  auto nextTo = [&](std::uint16_t port) -> std::optional<Segment> {
    for (int i = 0; i < 4000; ++i) {
      const auto s = next();
      if (!s) return std::nullopt;
      if (s->port == port) return s;
    }
    return std::nullopt;
  };
  struct Peer {
    std::uint16_t port;
    std::uint32_t ours, theirs;
  };
  auto open = [&](std::uint16_t port) -> Peer {
    host_->send(segment(5000, 0, kSyn, {}, port));
    const auto synAck = nextTo(port);
    EXPECT_TRUE(synAck && synAck->flags == (kSyn | kAck));
    Peer peer{port, 5001, synAck ? synAck->seq + 1 : 0};
    host_->send(segment(peer.ours, peer.theirs, kAck, {}, port));
    return peer;
  };
  auto sendOn = [&](Peer &peer, ByteView bytes) {
    host_->send(segment(peer.ours, peer.theirs, kAck | kPsh, bytes, peer.port));
    peer.ours += std::uint32_t(bytes.size());
  };
  // Reads the reply's bytes on the peer's connection.
  auto replyOn = [&](Peer &peer) {
    Bytes stream;
    while (stream.size() < 2 || stream.size() < 2u + u16(stream, 0)) {
      const auto s = nextTo(peer.port);
      if (!s || (s->flags & kRst)) {
        ADD_FAILURE() << "no reply on port " << peer.port;
        return Bytes{};
      }
      if (s->payload.empty() || s->seq != peer.theirs + std::uint32_t(stream.size())) continue;
      stream.insert(stream.end(), s->payload.begin(), s->payload.end());
      host_->send(segment(peer.ours, peer.theirs + std::uint32_t(stream.size()), kAck, {}, peer.port));
    }
    peer.theirs += std::uint32_t(stream.size());
    return Bytes(stream.begin() + 2, stream.end());
  };

  Peer waiting = open(41001), partial = open(41002);
  sendOn(waiting, framed(dnsQuery("held.example", {.id = 0x7601})));
  const Bytes halves = framed(dnsQuery("www.blocked.example", {.id = 0x7602}));
  const std::size_t half = halves.size() / 2;
  sendOn(partial, ByteView(halves).first(half));
  for (std::uint16_t port = 42000; port < 43000; ++port) open(port);

  release.set_value();
  const Bytes answered = replyOn(waiting);
  ASSERT_GE(answered.size(), 12u);
  EXPECT_EQ(u16(answered, 0), 0x7601);
  EXPECT_EQ(answered[3] & 0x0F, 0);
  sendOn(partial, ByteView(halves).subspan(half));
  const Bytes refused = replyOn(partial);
  ASSERT_GE(refused.size(), 12u);
  EXPECT_EQ(u16(refused, 0), 0x7602);
  EXPECT_EQ(refused[3] & 0x0F, 3);
}

}  // namespace tcp_dns_test
}  // namespace sievegate_test
