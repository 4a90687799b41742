// The packet path: the read loop over the packet flow and the decision for
// each packet (tally, record while recording, NXDOMAIN for blocked names,
// forward the rest, drop everything else), plus the diagnostic ring and the
// recording of sites.
//
// The flow's thread parses, matches and builds replies, then applies the
// whole read's diagnostics at once under the provider's diagnostics lock (the
// lock diagQueue's work runs under), before any of its replies is written, so
// a reply never overtakes the event that records it.
#include "PacketTunnelProvider.h"

#include "TcpDnsResponder.h"

#include "FilterAppGroupStore.h"
#include "FilterBlockSet.h"
#include "FilterBuiltInTables.h"
#include "FilterDomainFunction.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <random>
#include <thread>

namespace vantry {
namespace provider_packets_detail {

// Never tallied as sites: names that stand for the tunnel or the machine itself.
const std::unordered_set<std::string> &captureStoplist() {
  static const std::unordered_set<std::string> set = {"1.1.1.3", "1.0.0.3", "in-addr.arpa",
                                                      "ip6.arpa", "local", "localhost"};
  return set;
}

// Never tallied as sites either: the operating system's own services, the
// reverse-lookup zones, and this product's and its backend's domains.
const std::unordered_set<std::string> &tallyExclusions() {
  static const std::unordered_set<std::string> set = [] {
    std::unordered_set<std::string> s = {"debian.org",   "ubuntu.com",        "canonical.com", "snapcraft.io",
                                         "launchpad.net", "fedoraproject.org", "flathub.org",   "gnome.org",
                                         "kde.org",      "ntp.org",           "in-addr.arpa",  "ip6.arpa"};
    for (const auto &[host, function] : FilterBuiltInTables::domainFunctionTable())
      if (function == FilterDomainFunction::appBackend) s.insert(host.toStdString());
    return s;
  }();
  return set;
}

void appendInt(std::string &out, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void sizedDetail(std::string &out, std::string_view prefix, std::size_t length) {
  out.assign(prefix);
  appendInt(out, length);
  out.push_back('B');
}

std::string sizedDetail(std::string_view prefix, std::size_t length) {
  std::string d;
  sizedDetail(d, prefix, length);
  return d;
}

// Event ids: each event takes the next number of the process when it is
// recorded, and its id is that number mixed under two keys drawn once from
// the system's random source (SplitMix64's finaliser, a bijection: distinct
// numbers, distinct ids). An id names an event, it guards nothing.
std::atomic<std::uint64_t> eventNumbers{0};

std::uint64_t nextEventNumber() { return eventNumbers.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t mixed(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::pair<std::uint64_t, std::uint64_t> eventId(std::uint64_t number) {
  static const std::array<std::uint64_t, 2> keys = [] {
    std::random_device device;
    auto draw = [&device] { return std::uint64_t(device()) << 32 ^ device(); };
    return std::array<std::uint64_t, 2>{draw(), draw()};
  }();
  return {mixed(keys[0] + number), mixed(keys[1] + number)};
}

QUuid uuidOf(std::uint64_t high, std::uint64_t low) {
  // A random (version 4) UUID.
  high = (high & ~0xF000ull) | 0x4000ull;
  low = (low & ~(0xC0ull << 56)) | (0x80ull << 56);
  return QUuid(uint(high >> 32), ushort(high >> 16), ushort(high), uchar(low >> 56), uchar(low >> 48),
               uchar(low >> 40), uchar(low >> 32), uchar(low >> 24), uchar(low >> 16), uchar(low >> 8), uchar(low));
}

// Who asked, for the forwarder's shares: the source address and port (a
// program's own socket; a stub resolver asks from a fresh random port each
// time, which never shares a flood's few sockets).
std::string querySource(ByteView packet, std::size_t ipHeaderLength) {
  const bool v6 = (packet[0] >> 4) == 6;
  const std::size_t offset = v6 ? 8 : 12, length = v6 ? 16 : 4;
  if (packet.size() < ipHeaderLength + 2 || packet.size() < offset + length) return {};
  std::string key(reinterpret_cast<const char *>(packet.data() + offset), length);
  key.append(reinterpret_cast<const char *>(packet.data() + ipHeaderLength), 2);
  return key;
}

// The same for a query that came over TCP: the connection's client address and port.
std::string querySource(const TcpDnsResponder::ConnectionId &connection) {
  std::string key(reinterpret_cast<const char *>(connection.client.data()), connection.v6 ? 16 : 4);
  key.push_back(char(connection.clientPort >> 8));
  key.push_back(char(connection.clientPort & 0xFF));
  return key;
}

// Room made in it is left unwritten: each reply is written over the room made for it.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U *p) noexcept {
    ::new (static_cast<void *>(p)) U;
  }
  template <class U, class... Args>
  void construct(U *p, Args &&...args) {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
};

// The last answer screened on this thread, kept from one answer to the
// next: a deep chain's names are not allocated one by one, and a passing
// answer is cut for its client from what the screening read.
DNSAnswerNames &screenedAnswer() {
  thread_local DNSAnswerNames inspected;
  return inspected;
}

}  // namespace provider_packets_detail

namespace ppd = provider_packets_detail;

struct PacketTunnelProvider::PacketBatch {
  struct Tally {
    platform::Date block;
    std::string site;
    qint64 queries = 1;
  };
  struct Capture {
    std::string name;  // normalized, already reduced to its site for `site`
    CapturedDomain::Kind kind;
  };
  platform::Date now;
  platform::Date block, blockEnd;  // the traffic block `now` lies in, kept from read to read
  bool blockFull = false;          // it holds its 100 sites (set as the read begins)
  qint64 packets = 0;
  std::vector<Tally> tallies;  // queries with a site
  qint64 sitelessQueries = 0;  // the rest, all in `block`
  std::vector<Capture> captures;
  // The read's events: the first eventCount; the rest keep their strings' storage for the next read.
  std::vector<std::unique_ptr<DiagRecord>> events;
  std::size_t eventCount = 0;
  // Replies and forwards wait until the diagnostic work is queued. The
  // replies lie one after another from the start of storage that is kept
  // from read to read and only grows.
  std::vector<std::uint8_t, ppd::UnfilledAllocator<std::uint8_t>> replies;
  std::size_t repliesEnd = 0;
  // Where each reply lies: the first replyCount (the rest are kept from read to read).
  std::vector<std::pair<std::size_t, std::size_t>> replySpans;
  std::size_t replyCount = 0;
  std::vector<std::shared_ptr<Attempt>> forwards;
  // Per packet of the read: where its query lies and its normalized name.
  QueryBatch queries;

  // The next event of the read, numbered; its label and detail are the caller's to write.
  __attribute__((always_inline)) DiagRecord &addEvent(FilterDiagEvent::Verdict verdict) {
    if (eventCount == events.size()) [[unlikely]] addRecord();
    DiagRecord &r = *events[eventCount++];
    r.number = ppd::nextEventNumber();
    r.at = now;
    r.verdict = verdict;
    r.deferred = DiagRecord::Deferred::no;
    return r;
  }
  void addEvent(std::string label, FilterDiagEvent::Verdict verdict, std::string detail) {
    DiagRecord &r = addEvent(verdict);
    r.label = std::move(label);
    r.detail = std::move(detail);
  }

  // Room for the next reply, of at most `size` bytes.
  __attribute__((always_inline)) std::span<std::uint8_t> replyRoom(std::size_t size) {
    if (replies.size() < repliesEnd + size) [[unlikely]] growReplies(repliesEnd + size);
    return {replies.data() + repliesEnd, size};
  }
  // The first `length` bytes of the last room are the next reply (inline: a
  // read's replies seldom outgrow the spans kept from the reads before).
  __attribute__((always_inline)) void addReply(std::size_t length) {
    if (replyCount == replySpans.size()) [[unlikely]] growSpans();
    replySpans[replyCount++] = {repliesEnd, length};
    repliesEnd += length;
  }
  __attribute__((noinline)) void growReplies(std::size_t size) { replies.resize(std::max(size, 2 * replies.size())); }
  __attribute__((noinline)) void growSpans() { replySpans.resize(std::max<std::size_t>(64, 2 * replySpans.size())); }

  __attribute__((noinline)) void addRecord() { events.push_back(std::make_unique<DiagRecord>()); }

  void clear() {
    packets = 0;
    tallies.clear();
    sitelessQueries = 0;
    captures.clear();
    eventCount = 0;
    repliesEnd = 0;
    replyCount = 0;
    forwards.clear();
  }
};

PacketTunnelProvider::PacketBatchHolder::PacketBatchHolder() : batch(std::make_unique<PacketBatch>()) {}
PacketTunnelProvider::PacketBatchHolder::~PacketBatchHolder() = default;

std::string PacketTunnelProvider::siteOf(std::string_view normalized, bool ipLiteral) {
  (void)ipLiteral;  // an address literal is reduced like any name: its last two parts
  return registrableDomain(normalized);
}

void PacketTunnelProvider::armRead() {
  if (readsArmed.fetch_add(1, std::memory_order_release) == 0) log(QStringLiteral("read loop armed"));
  // Armed once: the same completion takes every read until one comes back empty.
  std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
  host_.packetFlow().readPackets([weak](const std::vector<ByteView> &packets) {
    const auto self = weak.lock();
    return self && self->readLoop(packets);
  });
}

bool PacketTunnelProvider::readLoop(const std::vector<ByteView> &packets) {
  if (isStopping) return false;
  const qint64 before = readCallbacks.fetch_add(1, std::memory_order_release);
  if (packets.empty()) readEmptyCallbacks.fetch_add(1, std::memory_order_relaxed);
  if (before == 0)
    log(QStringLiteral("read loop got its FIRST callback (%1 packet(s)) — the packet flow is alive").arg(packets.size()));
  if (packets.empty()) {
    utility_.after(std::chrono::milliseconds(250), [this] {
      if (!isStopping) armRead();
    });
    return false;
  }

  PacketBatch &batch = batch_;
  batch.clear();
  batch.now = platform::Date::now();
  if (!(batch.now >= batch.block && batch.now < batch.blockEnd)) {
    batch.block = FilterTrafficBlock::blockStart(batch.now);
    batch.blockEnd = batch.block.addingTimeInterval(FilterTrafficBlock::kBlockSeconds);
  }
  batch.blockFull = qint64(batch.block.timeIntervalSince1970()) == fullSiteBlock_;
  {
    // The configuration in force, for this read's packets only.
    struct Read {
      PacketConfigSlot &slot;
      const InstalledConfig &config;
      explicit Read(PacketConfigSlot &s) : slot(s), config(*s.enter()) {}
      ~Read() { slot.leave(); }
    } read(packetConfig_);
    const InstalledConfig &config = read.config;
    for (std::size_t first = 0; first < packets.size(); first += QueryBatch::kSize) {
      const std::size_t count = std::min(packets.size() - first, QueryBatch::kSize);
      batch.queries.run(config.matcher, packets.data() + first, count, [&](std::size_t k) {
        handlePacket(packets[first + k], batch.queries.views[k], batch.queries.names[k], config, batch);
      });
    }
  }
  {
    // The diagnostics of these packets are in place before any reply leaves.
    std::lock_guard lock(diagLock_);
    applyBatch(batch);
  }
  PacketFlow &flow = host_.packetFlow();
  for (std::size_t i = 0; i < batch.replyCount; ++i) {
    const auto [offset, length] = batch.replySpans[i];
    flow.writePacket(ByteView(batch.replies.data() + offset, length));
  }
  for (auto &attempt : batch.forwards) forwardQuery(std::move(attempt));
  // The next read is requested by returning true: counted as armed all the same.
  readsArmed.fetch_add(1, std::memory_order_release);
  return true;
}

void PacketTunnelProvider::PacketConfigSlot::awaitReadUnderWay() const {
  const std::uint64_t mark = marks_.load(std::memory_order_seq_cst);
  if (mark % 2 == 0) return;
  while (marks_.load(std::memory_order_seq_cst) == mark) std::this_thread::yield();
}

void PacketTunnelProvider::handlePacket(ByteView packet, const std::optional<DNSQueryView> &view,
                                        const NormalizedName &n, const InstalledConfig &config, PacketBatch &batch) {
  using Verdict = FilterDiagEvent::Verdict;
  ++batch.packets;
  const bool recording = capturing.load(std::memory_order_relaxed);
  auto event = [&](std::string label, Verdict verdict, std::string detail) {
    batch.addEvent(std::move(label), verdict, std::move(detail));
  };
  auto nxdomain = [&](const DNSQueryView &view, std::uint16_t rcode = kDNSRcodeNXDomain,
                      bool truncated = false) __attribute__((always_inline)) {
    const std::size_t written = writeDNSErrorReply(packet, view, rcode, batch.replyRoom(packet.size() + 64), truncated);
    if (written) batch.addReply(written);
    return written > 0;
  };

  if (!view && TcpDnsResponder::isTcpToDnsPort(packet)) {
    handleTcpSegment(packet, config, batch);
    return;
  }
  if (!view) {
    NonDNSDescription d = describeNonDNSPacket(packet);
    const Verdict verdict = d.verdict == NonDNSDescription::Verdict::droppedIPv6     ? Verdict::droppedIPv6
                            : d.verdict == NonDNSDescription::Verdict::droppedNonDNS ? Verdict::droppedNonDNS
                                                                                     : Verdict::parseFail;
    if (recording) {
      const QString label = QString::fromStdString(d.label);
      const auto literal = canonicalIPLiteral(label);
      if (!(literal && FilterBuiltInTables::tunnelOwnAddressSet().contains(*literal))) {
        const NormalizedName n = normalizeNameText(d.label);
        if (!n.text().empty()) batch.captures.push_back({std::string(n.text()), CapturedDomain::Kind::unparsed});
      }
    }
    event(std::move(d.label), verdict, std::move(d.detail));
    return;
  }

  if (view->tooLarge) {
    // Only its first fragment is here: the client is told to ask over TCP,
    // blocked or not, and nothing of it goes upstream.
    std::string label = dnsQueryName(packet, *view);
    if (nxdomain(*view, 0, true))
      event(std::move(label), Verdict::parseFail, ppd::sizedDetail("TC · larger than the tunnel's MTU · ", packet.size()));
    else event(std::move(label), Verdict::parseFail, "error reply synth failed");
    return;
  }
  if (view->refusal) {
    // Never decided on, never forwarded: what the upstream would read is not
    // what we would have matched (or the EDNS version is not ours).
    const bool formErr = view->refusal == kDNSRcodeFormErr;
    std::string label = formErr ? std::string("unreadable question") : dnsQueryName(packet, *view);
    if (nxdomain(*view, view->refusal))
      event(std::move(label), Verdict::parseFail, ppd::sizedDetail(formErr ? "FORMERR · " : "BADVERS · ", packet.size()));
    else event(std::move(label), Verdict::parseFail, "error reply synth failed");
    return;
  }

  const QueryDecision decision = decideQuery(n, config, batch);
  if (decision != QueryDecision::forward) {
    // Written in place over the storage of an earlier read's event (the most common event by far).
    const bool replied = nxdomain(*view);
    DiagRecord &r = batch.addEvent(replied ? Verdict::blocked : Verdict::parseFail);
    const std::size_t wireLength = view->nameEnd - view->nameStart;
    if (replied && wireLength <= r.wireName.size() && packet.size() <= 0xFFFF) {
      r.deferred = decision == QueryDecision::antiBypass ? DiagRecord::Deferred::antiBypass
                                                         : DiagRecord::Deferred::nxdomain;
      r.wireNameLength = std::uint8_t(wireLength);
      r.packetSize = std::uint16_t(packet.size());
      const std::uint8_t *from = packet.data() + view->nameStart;
      if (wireLength >= 16 && wireLength <= 32) {
        // Two 16-byte moves that may overlap, not a library call (most names).
        std::memcpy(r.wireName.data(), from, 16);
        std::memcpy(r.wireName.data() + wireLength - 16, from + wireLength - 16, 16);
      } else {
        std::memcpy(r.wireName.data(), from, wireLength);
      }
      return;
    }
    dnsQueryName(packet, *view, r.label);
    if (!replied) r.detail.assign("NXDOMAIN synth failed");
    else
      ppd::sizedDetail(r.detail, decision == QueryDecision::antiBypass ? "anti-bypass during capture · " : "NXDOMAIN · ",
                       packet.size());
    return;
  }

  std::string name = dnsQueryName(packet, *view);
  std::string domain = siteOf(n.text(), n.ipLiteral);
  if (forwarder_.turnsAway(domain)) {
    // The forwarder is full and this domain is what fills it (a flood of
    // names nobody answers): SERVFAIL now, with the read's other replies.
    const bool replied = nxdomain(*view, kDNSRcodeServFail);
    forwarder_.noteTurnedAway(ppd::querySource(packet, view->ipHeaderLength));
    if (const auto turnedAway = countOverloaded())
      event(std::move(name), Verdict::noReply, "too many queries in flight (" + std::to_string(*turnedAway) +
                                                   " turned away so far)" + (replied ? "" : ", SERVFAIL synth failed"));
    return;
  }
  const std::size_t count = upstreamResolvers.size();
  const std::string &resolver = upstreamResolvers[std::size_t(upstreamIndex.load() % qint64(count))];
  std::string detail = "→ " + resolver + " · ";
  ppd::appendInt(detail, packet.size());
  detail.push_back('B');
  auto attempt = std::make_shared<Attempt>();
  attempt->name = QString::fromStdString(name);
  attempt->ipHeaderLength = view->ipHeaderLength;
  attempt->dnsOffset = view->dnsOffset;
  attempt->packet.assign(packet.begin(), packet.end());
  attempt->domain = std::move(domain);
  attempt->source = senderOf(packet, view->ipHeaderLength);
  attempt->askOwner = ownerAsker(packet, view->ipHeaderLength);
  attempt->socket = ppd::querySource(packet, view->ipHeaderLength);
  batch.forwards.push_back(std::move(attempt));
  event(std::move(name), Verdict::forwarded, std::move(detail));
}

std::string PacketTunnelProvider::senderOf(ByteView packet, std::size_t ipHeaderLength) {
  // Short of slots, a program's thousand ports are one sender: its socket's owner.
  if (forwarder_.underPressure())
    if (const auto owner = ownerAsker(packet, ipHeaderLength)) return owner();
  return ppd::querySource(packet, ipHeaderLength);
}

std::string PacketTunnelProvider::senderOf(const TcpDnsResponder::ConnectionId &connection) {
  if (!forwarder_.underPressure()) return ppd::querySource(connection);
  return ownerAsker(connection)();
}

std::function<std::string()> PacketTunnelProvider::ownerAsker(ByteView packet, std::size_t ipHeaderLength) {
  std::string source = ppd::querySource(packet, ipHeaderLength);
  if (source.size() < 6) return {};
  const bool v6 = source.size() == 18;
  const std::uint8_t *serverAt = packet.data() + (v6 ? 24 : 16);
  const std::array<std::uint8_t, 16> server = [&] {
    std::array<std::uint8_t, 16> a{};
    std::copy_n(serverAt, v6 ? 16 : 4, a.begin());
    return a;
  }();
  const std::uint16_t serverPort = std::uint16_t(packet[ipHeaderLength + 2] << 8 | packet[ipHeaderLength + 3]);
  // The forwarder's thread ends before the provider does: the owners outlive the asker.
  SocketOwner *owners = &owners_;
  SenderAccounts *accounts = &accounts_;
  return [owners, accounts, source = std::move(source), server, serverPort, v6] {
    const auto *address = reinterpret_cast<const std::uint8_t *>(source.data());
    const std::uint16_t port = std::uint16_t(address[source.size() - 2] << 8 | address[source.size() - 1]);
    return senderOfOwner(*accounts, owners->ownerOf(false, v6, address, port, server.data(), serverPort));
  };
}

std::function<std::string()> PacketTunnelProvider::ownerAsker(const TcpDnsResponder::ConnectionId &connection) {
  SocketOwner *owners = &owners_;
  SenderAccounts *accounts = &accounts_;
  return [owners, accounts, connection] {
    return senderOfOwner(*accounts, owners->ownerOf(true, connection.v6, connection.client.data(),
                                                    connection.clientPort, connection.server.data(), 53));
  };
}

std::string PacketTunnelProvider::senderOfOwner(SenderAccounts &accounts, std::optional<std::uint32_t> uid) {
  if (!uid) return std::string(UpstreamForwarder::kUnknownOwner);
  // A share belongs to an account: its subordinate uids are it, and uids of no account are one sender.
  const std::uint32_t account = accounts.accountOf(*uid);
  if (account == SenderAccounts::kNoAccount) return std::string(UpstreamForwarder::kNoAccount);
  return std::string(UpstreamForwarder::kOwnerSource) + std::to_string(account);
}

// Inline in the packet path (its one hot caller).
__attribute__((always_inline)) inline PacketTunnelProvider::QueryDecision PacketTunnelProvider::decideQuery(
    const NormalizedName &n, const InstalledConfig &config, PacketBatch &batch) {
  // Every query counts for its block, blocked or not; its site only while
  // the block holds fewer than 100 (most of a flood's queries, once full).
  // The read's queries without a site (a full block's) are one count.
  if (batch.blockFull) {
    ++batch.sitelessQueries;
  } else {
    std::string site = siteOf(n.text(), n.ipLiteral);
    if (site.empty() || site.find('.') == std::string::npos || ppd::captureStoplist().count(site) ||
        ppd::tallyExclusions().count(site)) {
      ++batch.sitelessQueries;
    } else {
      PacketBatch::Tally &tally = batch.tallies.emplace_back();
      tally.block = batch.block;
      tally.site.swap(site);
    }
  }

  if (capturing.load(std::memory_order_relaxed)) {
    // While sites are recorded, the always-blocked and the VPN/encrypted-DNS
    // hosts are refused whatever the lists say, so nothing slips around the recording.
    if (!n.text().empty() && (BlockMatcher::mandatoryBlockedSet().match(n.text(), n.ipLiteral) ||
                              BlockMatcher::bypassHostSet().match(n.text(), n.ipLiteral))) {
      batch.captures.push_back({std::string(n.text()), CapturedDomain::Kind::permaBlocked});
      return QueryDecision::antiBypass;
    }
    std::string site = n.ipLiteral ? std::string(n.text()) : siteOf(n.text(), false);
    if (!site.empty()) batch.captures.push_back({std::move(site), CapturedDomain::Kind::site});
  }
  return config.matcher.isBlocked(n) || blockedUnderSearchDomain(n, config.matcher) ? QueryDecision::blocked
                                                                                   : QueryDecision::forward;
}

// After the NXDOMAIN for a blocked name a stub resolver asks again with each
// search domain appended; that answer would reach the site all the same.
bool PacketTunnelProvider::blockedUnderSearchDomain(const NormalizedName &n, const BlockMatcher &matcher) const {
  if (n.ipLiteral) return false;
  const std::string_view text = n.text();
  const std::shared_ptr<const std::vector<std::string>> domains = searchDomains_.load(std::memory_order_acquire);
  for (const std::string &domain : *domains) {
    if (text.size() <= domain.size() + 1 || !text.ends_with(domain) || text[text.size() - domain.size() - 1] != '.')
      continue;
    if (matcher.isBlocked(normalizeNameText(text.substr(0, text.size() - domain.size() - 1)))) return true;
  }
  return false;
}

void PacketTunnelProvider::handleTcpSegment(ByteView packet, const InstalledConfig &config, PacketBatch &batch) {
  using Verdict = FilterDiagEvent::Verdict;
  auto toBatch = [&batch](ByteView segment) {
    std::copy(segment.begin(), segment.end(), batch.replyRoom(segment.size()).begin());
    batch.addReply(segment.size());
  };
  std::vector<TcpDnsResponder::Query> queries;
  tcp_.handle(packet, TcpDnsResponder::Clock::now(), toBatch, queries);
  for (TcpDnsResponder::Query &q : queries) {
    // The same decision as for a datagram, on the message the connection carried.
    auto event = [&](std::string label, Verdict verdict, std::string_view what) {
      batch.addEvent(std::move(label), verdict, ppd::sizedDetail(std::string(what) + " · tcp · ", q.message.size()));
    };
    auto answer = [&](std::uint16_t rcode) {
      Bytes out(q.message.size() + 64);
      const std::size_t written = writeDNSErrorMessage(q.message, rcode, out);
      return written && tcp_.reply(q.connection, ByteView(out.data(), written), toBatch);
    };
    const auto view = viewDNSMessage(q.message);
    if (!view || view->refusal) {
      const std::uint16_t rcode = view ? view->refusal : kDNSRcodeFormErr;
      const bool formErr = rcode == kDNSRcodeFormErr;
      answer(rcode);
      event(formErr ? std::string("unreadable question") : dnsQueryName(q.message, *view), Verdict::parseFail,
            formErr ? "FORMERR" : "BADVERS");
      continue;
    }
    NormalizedName n;
    normalizeQueryName(q.message, *view, n);
    std::string name = dnsQueryName(q.message, *view);
    switch (decideQuery(n, config, batch)) {
      case QueryDecision::antiBypass:
        answer(kDNSRcodeNXDomain);
        event(std::move(name), Verdict::blocked, "anti-bypass during capture");
        continue;
      case QueryDecision::blocked:
        answer(kDNSRcodeNXDomain);
        event(std::move(name), Verdict::blocked, "NXDOMAIN");
        continue;
      case QueryDecision::forward:
        break;
    }
    const std::string resolver = upstreamResolvers[std::size_t(upstreamIndex.load() % qint64(upstreamResolvers.size()))];
    event(name, Verdict::forwarded, "→ " + resolver);
    std::string domain = siteOf(n.text(), n.ipLiteral);
    forwardOverTcp(std::move(q), resolver, QString::fromStdString(name), std::move(domain));
  }
}

void PacketTunnelProvider::forwardOverTcp(TcpDnsResponder::Query query, const std::string &resolver, QString name,
                                          std::string domain) {
  auto connection = query.connection;
  Bytes message = query.message;
  std::string source = senderOf(connection);
  // Used on the forwarder's thread or on diagQueue, while the provider (and so its host) lives.
  TunnelHost *host = &host_;
  auto write = [host](ByteView segment) { host->packetFlow().writePacket(segment); };
  auto refuse = [this, connection, message, write](std::uint16_t rcode) {
    Bytes out(message.size() + 64);
    const std::size_t written = writeDNSErrorMessage(message, rcode, out);
    if (written) tcp_.reply(connection, ByteView(out.data(), written), write);
  };
  // Through the same door as a datagram, each on a connection of its own:
  // the forwarder's thread ends before the provider does.
  forwarder_.query(
      resolver, options_.upstreamPort, std::move(query.message), options_.upstreamTimeout,
      [this, connection, name, write, refuse](UpstreamForwarder::Outcome outcome) {
        if (isStopping) return;
        using Kind = UpstreamForwarder::Outcome::Kind;
        if (outcome.kind == Kind::overloaded) {
          refuse(kDNSRcodeServFail);
          if (const auto turnedAway = countOverloaded())
            recordDiag(name, FilterDiagEvent::Verdict::noReply,
                       QStringLiteral("tcp: too many queries in flight (%1 turned away so far)").arg(*turnedAway));
          return;
        }
        onDiag([this, connection, name, write, refuse, outcome = std::move(outcome)]() mutable {
          if (outcome.kind != Kind::answered) {
            const std::string reason = outcome.kind == Kind::timedOut ? std::string("no answer in time")
                                       : outcome.error.empty()        ? std::string("no answer")
                                                                      : outcome.error;
            refuse(kDNSRcodeServFail);
            recordDiag(name, FilterDiagEvent::Verdict::noReply,
                       QStringLiteral("tcp: ") + QString::fromStdString(reason) + QStringLiteral(" → SERVFAIL"));
            return;
          }
          // Shared by the delivery (maybe held while a carve is applied), not copied: up to 64 KB.
          const auto kept = std::make_shared<const Bytes>(std::move(outcome.answer));
          const Bytes &answer = *kept;
          const AnswerScreen screen = screenAnswerNames(name, answer);
          if (screen.outcome != AnswerScreen::Outcome::pass) {
            // Aliased to a blocked name: answered as that name would be; not
            // readable to its end: not passed.
            const bool blocked = screen.outcome == AnswerScreen::Outcome::blocked;
            refuse(blocked ? kDNSRcodeNXDomain : kDNSRcodeServFail);
            if (blocked)
              recordDiag(name, FilterDiagEvent::Verdict::blocked,
                         QStringLiteral("NXDOMAIN · tcp · alias of ") + QString::fromStdString(screen.alias));
            else
              recordDiag(name, FilterDiagEvent::Verdict::noReply, QStringLiteral("tcp: unusable answer → SERVFAIL"));
            return;
          }
          auto deliver = [this, connection, name, write, kept] {
            recordDiag(name, FilterDiagEvent::Verdict::answered, QStringLiteral("%1B over tcp").arg(kept->size()));
            tcp_.reply(connection, *kept, write);
          };
          if (!carveIfNeeded(name, answer, deliver)) deliver();
        });
      },
      false, std::move(domain), std::move(source), true, ownerAsker(connection), ppd::querySource(connection));
}

PacketTunnelProvider::AnswerScreen PacketTunnelProvider::screenAnswerNames(const QString &question,
                                                                          ByteView answer) const {
  using Outcome = AnswerScreen::Outcome;
  DNSAnswerNames &inspected = ppd::screenedAnswer();
  inspectDNSAnswer(answer, inspected);
  const Outcome unchecked = inspected.complete ? Outcome::pass : Outcome::unreadable;
  if (inspected.empty()) return {unchecked, {}};
  const BlockMatcher matcher = installedMatcher();
  if (matcher.isAllowed(normalizeNameText(question.toStdString())) || isBuiltInAlwaysAllowed(question))
    return {unchecked, {}};
  const std::size_t at = firstBlockedAlias(matcher, inspected, capturing.load(std::memory_order_relaxed));
  if (at < inspected.size()) return {Outcome::blocked, std::string(inspected[at])};
  return {unchecked, {}};
}

PacketTunnelProvider::AnswerScreen::Outcome PacketTunnelProvider::screenAnswer(const Attempt &attempt, Bytes &answer) {
  const AnswerScreen screen = screenAnswerNames(attempt.name, answer);
  if (screen.outcome == AnswerScreen::Outcome::blocked) {
    if (auto reply = makeDNSErrorReply(attempt.packet, attempt.ipHeaderLength, attempt.dnsOffset, kDNSRcodeNXDomain)) {
      host_.packetFlow().writePacket(*reply);
      recordDiag(attempt.name, FilterDiagEvent::Verdict::blocked,
                 QString::fromStdString(ppd::sizedDetail("NXDOMAIN · alias of " + screen.alias + " · ", attempt.packet.size())));
    } else {
      recordDiag(attempt.name, FilterDiagEvent::Verdict::parseFail, QStringLiteral("NXDOMAIN synth failed"));
    }
  } else if (screen.outcome == AnswerScreen::Outcome::pass) {
    const ByteView query = ByteView(attempt.packet).subspan(std::min(attempt.dnsOffset, attempt.packet.size()));
    if (auto cut = truncateDNSAnswer(answer, query, udpAnswerLimit(query), ppd::screenedAnswer())) answer = std::move(*cut);
  }
  return screen.outcome;
}

void PacketTunnelProvider::applyBatch(PacketBatch &batch) {
  if (diagTotalPackets == 0 && batch.packets > 0) log(QStringLiteral("FIRST packet reached the tunnel"));
  diagTotalPackets += batch.packets;
  const auto countQueries = [this](const platform::Date &block, qint64 queries) {
    if (!lastQueryTally_ || lastQueryTallyBlock_ != block) {
      lastQueryTally_ = &trafficQueryTally[block];
      lastQueryTallyBlock_ = block;
    }
    *lastQueryTally_ += queries;
  };
  if (batch.sitelessQueries) countQueries(batch.block, batch.sitelessQueries);
  for (PacketBatch::Tally &t : batch.tallies) {
    countQueries(t.block, t.queries);
    auto &sites = trafficTally[t.block];
    if (sites.size() < 100) sites.insert(std::move(t.site));
    if (sites.size() >= 100) fullSiteBlock_ = qint64(t.block.timeIntervalSince1970());
  }
  for (PacketBatch::Capture &c : batch.captures) {
    auto it = capturedCounts.find(c.name);
    if (it != capturedCounts.end()) {
      ++it->second.count;
      it->second.last = batch.now;
    } else if (capturedCounts.size() < 1000) {
      capturedCounts.emplace(c.name, CaptureTally{1, batch.now, batch.now});
      capturedKinds[c.name] = c.kind;
    } else {
      ++capturedDropped;
    }
  }
  for (std::size_t i = 0; i < batch.eventCount; ++i) addDiag(batch.events[i]);
}

void PacketTunnelProvider::DiagRing::grow(std::unique_ptr<DiagRecord> &record) {
  slots_.push_back(std::move(record));
  record = std::make_unique<DiagRecord>();
}

// Inline where a read's events are applied; the copy kept while recording out of the way.
__attribute__((always_inline)) inline void PacketTunnelProvider::addDiag(std::unique_ptr<DiagRecord> &record) {
  if (capturing && recordingEvents.size() < 3000) [[unlikely]]
    [](std::vector<DiagRecord> &kept, const DiagRecord &r) __attribute__((noinline)) { kept.push_back(r); }(
        recordingEvents, *record);
  ++diagCounts[std::size_t(record->verdict)];
  diagEvents.push(record);
}

FilterDiagEvent PacketTunnelProvider::toEvent(const DiagRecord &r) {
  if (r.deferred != DiagRecord::Deferred::no) {
    const std::string label = dnsWireNameText(ByteView(r.wireName.data(), r.wireNameLength));
    const std::string detail = ppd::sizedDetail(
        r.deferred == DiagRecord::Deferred::antiBypass ? "anti-bypass during capture · " : "NXDOMAIN · ", r.packetSize);
    const auto [high, low] = ppd::eventId(r.number);
    return FilterDiagEvent{ppd::uuidOf(high, low), r.at, QString::fromStdString(label), r.verdict,
                           QString::fromStdString(detail)};
  }
  const auto [high, low] = ppd::eventId(r.number);
  return FilterDiagEvent{ppd::uuidOf(high, low), r.at, QString::fromStdString(r.label), r.verdict,
                         QString::fromStdString(r.detail)};
}

void PacketTunnelProvider::recordDiag(const QString &label, FilterDiagEvent::Verdict verdict, const QString &detail) {
  DiagRecord r;
  r.number = ppd::nextEventNumber();
  r.at = platform::Date::now();
  r.label = label.toStdString();
  r.verdict = verdict;
  r.detail = detail.toStdString();
  auto add = [this](DiagRecord &r) {
    auto record = std::make_unique<DiagRecord>(std::move(r));
    addDiag(record);
  };
  if (diagQueue.isCurrent()) add(r);
  else onDiag([add, r = std::move(r)]() mutable { add(r); });
}

std::vector<CapturedDomain> PacketTunnelProvider::capturedDomainList() const {
  std::vector<CapturedDomain> list;
  list.reserve(capturedCounts.size());
  for (const auto &[domain, tally] : capturedCounts) {
    const auto kind = capturedKinds.find(domain);
    list.push_back(CapturedDomain{QString::fromStdString(domain), tally.count, tally.first, tally.last,
                                  kind != capturedKinds.end() ? kind->second : CapturedDomain::Kind::site});
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const CapturedDomain &a, const CapturedDomain &b) { return a.firstSeen > b.firstSeen; });
  return list;
}

void PacketTunnelProvider::mirrorRecording(bool force) {
  const platform::Date now = platform::Date::now();
  if (!force && now.timeIntervalSince(lastRecordingMirror) < 5) return;
  lastRecordingMirror = now;
  saveCapturedDomains(capturedDomainList(), filterAppGroupDefaults());
  writeRecordingEvents();
}

void PacketTunnelProvider::writeRecordingEvents() {
  platform::UserDefaults *suite = filterAppGroupDefaults();
  if (!suite) return;
  QJsonArray array;
  for (const DiagRecord &r : recordingEvents) array.append(toEvent(r).toJson());
  suite->setData(QString::fromLatin1(FilterAppGroupKeys::kRecordingEvents),
                 QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace vantry
