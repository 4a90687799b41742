#include "TcpDnsResponder.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>

namespace vantry {
namespace tcp_dns_detail {

constexpr std::uint8_t kFin = 0x01, kSyn = 0x02, kRst = 0x04, kPsh = 0x08, kAck = 0x10;
constexpr std::uint16_t kOurMss = 1360;  // fits a tunnel MTU of 1400 on IPv6 too
constexpr std::size_t kMaxPending = 65535 + 2;

std::uint16_t read16(const std::uint8_t *p) { return std::uint16_t((p[0] << 8) | p[1]); }
std::uint32_t read32(const std::uint8_t *p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
void write16(std::uint8_t *p, std::uint16_t v) {
  p[0] = std::uint8_t(v >> 8);
  p[1] = std::uint8_t(v);
}
void write32(std::uint8_t *p, std::uint32_t v) {
  write16(p, std::uint16_t(v >> 16));
  write16(p + 2, std::uint16_t(v));
}

std::uint32_t sum(const std::uint8_t *p, std::size_t n, std::uint32_t s = 0) {
  for (std::size_t i = 0; i + 1 < n; i += 2) s += read16(p + i);
  if (n % 2) s += std::uint32_t(p[n - 1]) << 8;
  return s;
}
std::uint16_t fold(std::uint32_t s) {
  while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
  return std::uint16_t(~s);
}

// The parts of one segment the responder reads.
struct Segment {
  bool v6 = false;
  std::array<std::uint8_t, 16> source{}, destination{};
  std::uint16_t sourcePort = 0;
  std::uint32_t seq = 0, ack = 0;
  std::uint8_t flags = 0;
  std::uint16_t mss = 0;
  ByteView payload;
};

std::optional<Segment> parse(ByteView packet) {
  if (packet.size() < 20) return std::nullopt;
  Segment s;
  std::size_t H = 0, end = packet.size();
  const int version = packet[0] >> 4;
  if (version == 4) {
    H = std::size_t(packet[0] & 0x0F) * 4;
    if (H < 20 || packet[9] != 6) return std::nullopt;
    end = std::min<std::size_t>(end, read16(packet.data() + 2));
    std::memcpy(s.source.data(), packet.data() + 12, 4);
    std::memcpy(s.destination.data(), packet.data() + 16, 4);
  } else if (version == 6) {
    if (packet.size() < 40 || packet[6] != 6) return std::nullopt;
    H = 40;
    end = std::min<std::size_t>(end, 40 + read16(packet.data() + 4));
    s.v6 = true;
    std::memcpy(s.source.data(), packet.data() + 8, 16);
    std::memcpy(s.destination.data(), packet.data() + 24, 16);
  } else {
    return std::nullopt;
  }
  if (end < H + 20) return std::nullopt;
  const std::uint8_t *t = packet.data() + H;
  if (read16(t + 2) != 53) return std::nullopt;
  const std::size_t dataOffset = std::size_t(t[12] >> 4) * 4;
  if (dataOffset < 20 || H + dataOffset > end) return std::nullopt;
  s.sourcePort = read16(t);
  s.seq = read32(t + 4);
  s.ack = read32(t + 8);
  s.flags = t[13];
  // The client's largest segment, from its options.
  for (std::size_t o = 20; o < dataOffset;) {
    const std::uint8_t kind = t[o];
    if (kind == 0) break;
    if (kind == 1) {
      ++o;
      continue;
    }
    if (o + 1 >= dataOffset || t[o + 1] < 2 || o + t[o + 1] > dataOffset) break;
    if (kind == 2 && t[o + 1] == 4) s.mss = read16(t + o + 2);
    o += t[o + 1];
  }
  s.payload = packet.subspan(H + dataOffset, end - H - dataOffset);
  return s;
}

// The client MSS a cookie carries: the largest of these the client takes.
constexpr std::array<std::uint16_t, 4> kCookieMss = {200, 536, 1220, kOurMss};
// A cookie is good for two to three slots of this length.
constexpr std::chrono::seconds kCookieSlot{16};
constexpr std::uint64_t kCookieSlots = 3;

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

std::uint64_t slotOf(std::chrono::steady_clock::time_point t) {
  return std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count() / kCookieSlot.count());
}

}  // namespace tcp_dns_detail

namespace tdd = tcp_dns_detail;

bool TcpDnsResponder::isTcpToDnsPort(ByteView packet) {
  if (packet.size() < 40) return false;
  const int version = packet[0] >> 4;
  if (version == 4) {
    const std::size_t H = std::size_t(packet[0] & 0x0F) * 4;
    return packet[9] == 6 && H >= 20 && packet.size() >= H + 20 && tdd::read16(packet.data() + H + 2) == 53;
  }
  return version == 6 && packet.size() >= 60 && packet[6] == 6 && tdd::read16(packet.data() + 42) == 53;
}

TcpDnsResponder::TcpDnsResponder(SocketOwner *owners, SenderAccounts *accounts) : owners_(owners), accounts_(accounts) {
  std::random_device random;
  for (auto &word : secret_) word = (std::uint64_t(random()) << 32) | random();
}

std::uint32_t TcpDnsResponder::cookieFor(const Key &key, std::uint32_t clientInitial, std::uint64_t slot,
                                         std::uint8_t mssIndex) const {
  std::uint64_t h = secret_[0];
  auto take = [&h](const std::uint8_t *p, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + i, std::min<std::size_t>(8, n - i));
      h = tdd::mix(h ^ word);
    }
  };
  take(key.first.data(), 16);
  take(key.second.first.data(), 16);
  h = tdd::mix(h ^ (std::uint64_t(key.second.second) << 32 | clientInitial));
  h = tdd::mix(h ^ slot ^ secret_[1]);
  return (std::uint32_t(h) & ~3u) | mssIndex;
}

std::optional<std::uint8_t> TcpDnsResponder::cookieValid(const Key &key, std::uint32_t clientInitial,
                                                         std::uint32_t ours, Clock::time_point now) const {
  const std::uint64_t slot = tdd::slotOf(now);
  const std::uint8_t mssIndex = std::uint8_t(ours & 3u);
  for (std::uint64_t back = 0; back < tdd::kCookieSlots && back <= slot; ++back)
    if (cookieFor(key, clientInitial, slot - back, mssIndex) == ours) return mssIndex;
  return std::nullopt;
}

void TcpDnsResponder::learnOwner(Connection &c) {
  if (c.ownerAsked || !owners_) return;
  c.ownerAsked = true;
  c.owner = owners_->ownerOf(true, c.id.v6, c.id.client.data(), c.id.clientPort, c.id.server.data(), 53);
  // An account's subordinate uids are that account, as at the forwarder's
  // door (uids of no account are one owner together: kNoAccount).
  if (c.owner && accounts_) c.owner = accounts_->accountOf(*c.owner);
}

void TcpDnsResponder::send(Connection &c, std::uint8_t flags, std::uint32_t seq, ByteView payload,
                           const std::function<void(ByteView)> &emit, bool withMss) const {
  const std::size_t H = c.id.v6 ? 40 : 20;
  const std::size_t T = withMss ? 24 : 20;
  Bytes p(H + T + payload.size(), 0);
  std::uint8_t *ip = p.data();
  const std::size_t addressLength = c.id.v6 ? 16 : 4;
  if (c.id.v6) {
    ip[0] = 0x60;
    tdd::write16(ip + 4, std::uint16_t(T + payload.size()));
    ip[6] = 6;
    ip[7] = 64;
    std::memcpy(ip + 8, c.id.server.data(), 16);
    std::memcpy(ip + 24, c.id.client.data(), 16);
  } else {
    ip[0] = 0x45;
    tdd::write16(ip + 2, std::uint16_t(p.size()));
    tdd::write16(ip + 6, 0x4000);  // don't fragment
    ip[8] = 64;
    ip[9] = 6;
    std::memcpy(ip + 12, c.id.server.data(), 4);
    std::memcpy(ip + 16, c.id.client.data(), 4);
    tdd::write16(ip + 10, tdd::fold(tdd::sum(ip, 20)));
  }
  std::uint8_t *t = ip + H;
  tdd::write16(t, 53);
  tdd::write16(t + 2, c.id.clientPort);
  tdd::write32(t + 4, seq);
  tdd::write32(t + 8, c.clientNext);
  t[12] = std::uint8_t((T / 4) << 4);
  t[13] = flags;
  tdd::write16(t + 14, 65535);
  if (withMss) {
    t[20] = 2;
    t[21] = 4;
    tdd::write16(t + 22, tdd::kOurMss);
  }
  if (!payload.empty()) std::memcpy(t + T, payload.data(), payload.size());
  // The checksum over the pseudo-header and the segment.
  std::uint32_t s = tdd::sum(c.id.server.data(), addressLength);
  s = tdd::sum(c.id.client.data(), addressLength, s);
  s += 6;
  s += std::uint32_t(T + payload.size());
  s = tdd::sum(t, T + payload.size(), s);
  tdd::write16(t + 16, tdd::fold(s));
  emit(p);
}

void TcpDnsResponder::finishIfDone(Connection &c, const std::function<void(ByteView)> &emit) {
  if (!c.clientFinished || c.repliesOwed > 0 || c.weFinished) return;
  send(c, tdd::kFin | tdd::kAck, c.ourNext, {}, emit);
  c.ourNext += 1;
  c.weFinished = true;
}

bool TcpDnsResponder::makeRoom(Clock::time_point now, Connection &newcomer,
                               const std::function<void(ByteView)> &emit) {
  std::erase_if(connections_, [&](const auto &entry) { return now - entry.second.lastSeen > kIdleTimeout; });
  if (connections_.size() < kPressure) return true;
  // Short of places: who holds how many. An owner at its quarter takes a
  // new place only from its own; anyone else finds room while the table has
  // some, else takes the place of any connection that can go.
  learnOwner(newcomer);
  const std::optional<std::uint32_t> owner = newcomer.owner;
  std::map<std::uint32_t, std::size_t> held;
  for (auto &[key, c] : connections_) {
    learnOwner(c);
    if (c.owner) ++held[*c.owner];
  }
  const bool atLimit = owner && held[*owner] >= kMaxPerOwner;
  if (!atLimit && connections_.size() < kMaxConnections) return true;
  // A connection holding a query (or part of one begun in the last few
  // seconds) is never pushed out. The rest go in this order, the least
  // recently seen first: closing ones; those that have sent nothing yet
  // (known again from their cookie: nothing is lost); those waiting for
  // nothing; those whose reply is not yet acknowledged or whose part of a
  // query has not grown whole in time. Among those of one rank, an owner's
  // beyond its quarter go first. With none left, the segment waits for its resend.
  auto rank = [now](const Connection &c) {
    const bool partial = !c.received.empty();
    if (c.repliesOwed > 0 || (partial && c.firstPartial && now - *c.firstPartial < kPartialFrameGrace)) return 5;
    if (c.clientFinished || c.weFinished) return 0;
    if (!c.spoken) return 1;
    return c.unacknowledged.empty() && !partial ? 2 : 3;
  };
  auto overQuarter = [&](const Connection &c) { return c.owner && held[*c.owner] > kMaxPerOwner; };
  auto victim = connections_.end();
  std::tuple<int, bool, Clock::time_point> best{5, false, {}};
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    const Connection &c = it->second;
    if (atLimit && c.owner != owner) continue;
    const int r = rank(c);
    if (r >= 5) continue;
    const std::tuple<int, bool, Clock::time_point> order{r, !overQuarter(c), c.lastSeen};
    if (victim == connections_.end() || order < best) {
      victim = it;
      best = order;
    }
  }
  if (victim == connections_.end() && owner && held[*owner] == 0 && !held.empty()) {
    // An owner holding none is never locked out by owners whose queries
    // nobody answers: the one holding the most gives up its longest-waiting.
    std::size_t most = 0;
    for (const auto &[uid, count] : held) most = std::max(most, count);
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      const Connection &c = it->second;
      if (!c.owner || held[*c.owner] != most) continue;
      const auto since = c.repliesOwed > 0 ? c.waitingSince : c.lastSeen;
      const auto best = victim == connections_.end()
                            ? Clock::time_point::max()
                            : (victim->second.repliesOwed > 0 ? victim->second.waitingSince : victim->second.lastSeen);
      if (since < best) victim = it;
    }
    if (victim != connections_.end()) send(victim->second, tdd::kRst | tdd::kAck, victim->second.ourNext, {}, emit);
  }
  if (victim == connections_.end()) return false;
  connections_.erase(victim);
  return true;
}

void TcpDnsResponder::handle(ByteView packet, Clock::time_point now, const std::function<void(ByteView)> &emit,
                             std::vector<Query> &queries) {
  const auto s = tdd::parse(packet);
  if (!s) return;
  std::lock_guard lock(mutex_);
  const Key key{s->source, {s->destination, s->sourcePort}};
  auto found = connections_.find(key);

  if (s->flags & tdd::kRst) {
    if (found != connections_.end()) connections_.erase(found);
    return;
  }
  auto blank = [&] {
    Connection c;
    c.id.client = s->source;
    c.id.server = s->destination;
    c.id.clientPort = s->sourcePort;
    c.id.v6 = s->v6;
    return c;
  };
  if ((s->flags & tdd::kSyn) && !(s->flags & tdd::kAck)) {
    // Answered from the cookie alone: the handshake takes no place.
    if (found != connections_.end()) connections_.erase(found);
    Connection c = blank();
    c.clientNext = s->seq + 1;
    const int mss = s->mss ? s->mss : 536;
    std::uint8_t mssIndex = 0;
    while (mssIndex + 1 < tdd::kCookieMss.size() && tdd::kCookieMss[mssIndex + 1] <= mss) ++mssIndex;
    send(c, tdd::kSyn | tdd::kAck, cookieFor(key, s->seq, tdd::slotOf(now), mssIndex), {}, emit, true);
    return;
  }
  if (found == connections_.end() && (s->flags & tdd::kAck)) {
    // A connection that has sent nothing yet, known again from its cookie.
    const bool fin = s->flags & tdd::kFin;
    if (const auto mssIndex = cookieValid(key, s->seq - 1, s->ack - 1, now)) {
      if (fin && s->payload.empty()) {
        // Closed before it asked: closed here too, still without a place.
        Connection c = blank();
        c.clientNext = s->seq + 1;
        send(c, tdd::kFin | tdd::kAck, s->ack, {}, emit);
        return;
      }
      // Its handshake's ACK takes a place only while places are plenty.
      if (s->payload.empty() && connections_.size() >= kPressure) return;
      Connection c = blank();
      c.id.generation = ++generations_;
      c.clientNext = s->seq;
      c.ourStart = c.ourNext = s->ack;
      c.mss = tdd::kCookieMss[*mssIndex];
      c.lastSeen = now;
      c.established = true;
      if (!makeRoom(now, c, emit)) return;  // its resend comes
      found = connections_.emplace(key, std::move(c)).first;
    } else if (s->payload.empty() && !(s->flags & tdd::kSyn) && cookieValid(key, s->seq - 2, s->ack - 2, now)) {
      return;  // the last ACK of a close without a place
    }
  }
  if (found == connections_.end()) {
    // Nothing of ours: tell the client so it stops (never answer a reset).
    Connection stray = blank();
    stray.clientNext = s->seq + std::uint32_t(s->payload.size()) + ((s->flags & (tdd::kSyn | tdd::kFin)) ? 1 : 0);
    send(stray, tdd::kRst | tdd::kAck, (s->flags & tdd::kAck) ? s->ack : 0, {}, emit);
    return;
  }
  Connection &c = found->second;
  c.lastSeen = now;
  if ((s->flags & tdd::kAck) && s->ack - c.ourStart <= c.ourNext - c.ourStart) c.established = true;

  bool resend = false;
  if (s->flags & tdd::kAck) {
    const std::uint32_t acked = s->ack - c.ourStart;
    if (acked > 0 && acked <= c.ourNext - c.ourStart) {
      const std::size_t data = std::min<std::size_t>(acked, c.unacknowledged.size());
      c.unacknowledged.erase(c.unacknowledged.begin(), c.unacknowledged.begin() + std::ptrdiff_t(data));
      c.ourStart += std::uint32_t(data);
      if (c.weFinished && s->ack == c.ourNext && c.clientFinished) {
        connections_.erase(found);
        return;
      }
    } else if (acked == 0 && !c.unacknowledged.empty() && s->payload.empty() && !(s->flags & tdd::kFin)) {
      resend = true;  // the client still waits for bytes we sent
    }
  }

  bool ackNow = false;
  if (!s->payload.empty() || (s->flags & tdd::kFin)) {
    ackNow = true;
    if (s->seq == c.clientNext && !c.clientFinished) {
      if (c.received.size() + s->payload.size() > tdd::kMaxPending) {
        send(c, tdd::kRst | tdd::kAck, c.ourNext, {}, emit);
        connections_.erase(found);
        return;
      }
      if (!c.firstPartial) c.firstPartial = now;
      c.spoken = true;
      c.received.insert(c.received.end(), s->payload.begin(), s->payload.end());
      c.clientNext += std::uint32_t(s->payload.size());
      // Every complete length-prefixed message is a query.
      std::size_t at = 0;
      while (c.received.size() - at >= 2) {
        const std::size_t length = tdd::read16(c.received.data() + at);
        if (c.received.size() - at - 2 < length) break;
        queries.push_back(Query{c.id, Bytes(c.received.begin() + std::ptrdiff_t(at + 2),
                                            c.received.begin() + std::ptrdiff_t(at + 2 + length))});
        if (c.repliesOwed++ == 0) c.waitingSince = now;
        at += 2 + length;
      }
      c.received.erase(c.received.begin(), c.received.begin() + std::ptrdiff_t(at));
      if (s->flags & tdd::kFin) {
        c.clientNext += 1;
        c.clientFinished = true;
      }
    } else {
      // Again or out of order: our acknowledgement says where we are, and
      // what the client may have missed of ours goes again.
      resend = !c.unacknowledged.empty();
    }
  }
  if (resend) {
    for (std::size_t off = 0; off < c.unacknowledged.size(); off += c.mss) {
      const std::size_t n = std::min<std::size_t>(c.mss, c.unacknowledged.size() - off);
      send(c, tdd::kAck | tdd::kPsh, c.ourStart + std::uint32_t(off), ByteView(c.unacknowledged.data() + off, n), emit);
    }
  }
  // (A client that finished with every reply sent gets our FIN, which acknowledges it too.)
  if (ackNow && !(c.clientFinished && c.repliesOwed == 0 && !c.weFinished)) send(c, tdd::kAck, c.ourNext, {}, emit);
  finishIfDone(c, emit);
}

bool TcpDnsResponder::reply(const ConnectionId &connection, ByteView message,
                            const std::function<void(ByteView)> &emit) {
  std::lock_guard lock(mutex_);
  const Key key{connection.client, {connection.server, connection.clientPort}};
  auto found = connections_.find(key);
  if (found == connections_.end() || found->second.id.generation != connection.generation) return false;
  Connection &c = found->second;
  if (c.weFinished || message.size() > 65535) return false;
  Bytes framed(2 + message.size());
  tdd::write16(framed.data(), std::uint16_t(message.size()));
  std::memcpy(framed.data() + 2, message.data(), message.size());
  for (std::size_t off = 0; off < framed.size(); off += c.mss) {
    const std::size_t n = std::min<std::size_t>(c.mss, framed.size() - off);
    send(c, tdd::kAck | tdd::kPsh, c.ourNext, ByteView(framed.data() + off, n), emit);
    c.ourNext += std::uint32_t(n);
  }
  c.unacknowledged.insert(c.unacknowledged.end(), framed.begin(), framed.end());
  c.spoken = true;
  // (The next owed, if any, is counted from now: its own start is not kept.)
  if (c.repliesOwed > 0) --c.repliesOwed;
  c.waitingSince = Clock::now();
  finishIfDone(c, emit);
  return true;
}

std::size_t TcpDnsResponder::connections() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

}  // namespace vantry
