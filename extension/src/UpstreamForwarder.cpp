#include "UpstreamForwarder.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_set>

namespace vantry {
namespace upstream_forwarder_detail {

using SteadyClock = std::chrono::steady_clock;

bool socketAddress(const std::string &text, std::uint16_t port, sockaddr_storage &out, socklen_t &len) {
  std::memset(&out, 0, sizeof out);
  auto *v4 = reinterpret_cast<sockaddr_in *>(&out);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    len = sizeof(sockaddr_in);
    return true;
  }
  auto *v6 = reinterpret_cast<sockaddr_in6 *>(&out);
  if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

std::string errorText(int error) { return std::strerror(error); }

void markSocket(int fd, unsigned mark) {
  if (!mark) return;
  if (::setsockopt(fd, SOL_SOCKET, SO_MARK, &mark, sizeof mark) != 0)
    platform::logOnce(QStringLiteral("sievegate-somark"),
                      QStringLiteral("[VTYFilter] upstream sockets cannot be marked (%1); without "
                                     "CAP_NET_ADMIN they follow the normal routes")
                          .arg(QString::fromStdString(errorText(errno))));
}

std::uint16_t idOf(const std::uint8_t *p) { return std::uint16_t(p[0] << 8 | p[1]); }

// A domain the upstream answered counts as answered for this long; at most
// this many are remembered (the least recent go first).
constexpr auto kAnsweredFor = std::chrono::minutes(10);
// Once slots ran short, senders are told by their owners this long after:
// a flood's slots all coming free at its time-out would otherwise let its
// thousand ports in again as strangers, each time.
constexpr auto kPressureLasts = std::chrono::seconds(10);
constexpr std::size_t kAnsweredDomains = 16384;
// An owner counts as answered this long after its last answer; at most this
// many are remembered (they are accounts: far fewer).
constexpr auto kAnsweredOwnerFor = std::chrono::minutes(1);
constexpr std::size_t kAnsweredOwners = 4096;
// Such an owner goes past the line while it holds fewer than this.
constexpr std::size_t kAnsweredOwnerHolds = 4;
// An answer's owner the door did not ask is asked at most this often: a
// round trip to the kernel, and a program's lookup now and then is always asked.
constexpr auto kOwnerAskedEvery = std::chrono::milliseconds(1);
// An answer within this long makes its domain one that answers quickly.
constexpr auto kQuickAnswer = std::chrono::milliseconds(500);

std::size_t defaultSocketsPerUpstream(std::size_t maxInFlight) {
  // About 64 queries per socket (each with an ID to guess), and the pool
  // never takes more than a sixteenth of the descriptors allowed.
  rlimit limit{};
  std::size_t budget = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) budget = std::size_t(limit.rlim_cur);
  return std::max<std::size_t>(1, std::min(std::max<std::size_t>(4, maxInFlight / 64), budget / 16));
}

// A sender as the refusal counts name it: an owner as it is, a packet's
// address and port (4 or 16 bytes, then 2) as text.
std::string senderText(const std::string &source) {
  if (source.starts_with(UpstreamForwarder::kOwnerSource) || (source.size() != 6 && source.size() != 18)) return source;
  const bool v6 = source.size() == 18;
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(v6 ? AF_INET6 : AF_INET, source.data(), text, sizeof text);
  const auto *port = reinterpret_cast<const std::uint8_t *>(source.data() + source.size() - 2);
  return (v6 ? "[" + std::string(text) + "]" : std::string(text)) + ":" + std::to_string(port[0] << 8 | port[1]);
}

std::size_t defaultMaxStreams() {
  rlimit limit{};
  std::size_t budget = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) budget = std::size_t(limit.rlim_cur);
  return std::clamp<std::size_t>(budget / 4, 32, 512);
}

}  // namespace upstream_forwarder_detail

namespace ufd = upstream_forwarder_detail;

struct UpstreamForwarder::Request {
  bool isProbe = false;
  bool ownQuery = false;
  bool overTcp = false;
  std::size_t written = 0;  // over TCP: bytes of the framed query sent so far
  Bytes received;           // over TCP: the framed answer so far
  std::string domain, source;
  std::string socket;  // the asking socket's address and port, when known
  std::function<std::string()> askOwner;  // the owner as a source, when source is an address and port
  std::vector<std::string> zones;  // new domains: the zone above and the top-level zone
  bool ownerKnown() const { return source.starts_with(kOwnerSource); }
  // Who it waits as: its sender, and within an owner its socket (one
  // program's queries waiting never hold up another's of the same owner).
  std::string waitsAs() const { return socket.empty() ? source : source + '@' + socket; }
  std::string waitKey;  // waitsAs(), while it waits
  std::size_t shareClass = newDomains;
  int fd = -1;  // the socket it left on, once sent
  std::string address;
  std::uint16_t port = 0;
  Bytes message;  // as sent: carries our ID
  std::uint8_t clientId[2] = {0, 0};
  std::chrono::milliseconds timeout{0};
  ufd::SteadyClock::time_point deadline;
  // Over UDP: when the datagram goes out once more if no answer came (then never again).
  ufd::SteadyClock::time_point resendAt = ufd::SteadyClock::time_point::max();
  QueryCompletion done;
  ProbeCompletion probeDone;
};

struct UpstreamForwarder::PooledSocket {
  int fd = -1;
  std::string address;
  std::uint16_t port = 0;
  std::size_t uses = 0;
  bool retiring = false;  // takes no new query; closed once its last one ends
  std::map<std::uint16_t, std::unique_ptr<Request>> pending;  // by our ID
};

UpstreamForwarder::UpstreamForwarder(Options options) : options_(options) {
  if (options_.socketsPerUpstream == 0) options_.socketsPerUpstream = ufd::defaultSocketsPerUpstream(options_.maxInFlight);
  if (options_.maxStreams == 0) options_.maxStreams = ufd::defaultMaxStreams();
  if (options_.waitingRoom == kDefaultWaitingRoom) options_.waitingRoom = options_.maxInFlight * 3 / 8;
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wakeFd_;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  thread_ = std::thread([this] { run(); });
}

UpstreamForwarder::~UpstreamForwarder() {
  stop();
  for (auto &[fd, socket] : sockets_) ::close(fd);
  for (auto &[fd, request] : probes_) ::close(fd);
  for (auto &[fd, request] : streams_) ::close(fd);
  ::close(wakeFd_);
  ::close(epollFd_);
}

void UpstreamForwarder::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

std::size_t UpstreamForwarder::openSockets() const {
  std::lock_guard lock(mutex_);
  return openCount_;
}

std::size_t UpstreamForwarder::inFlight() const {
  std::lock_guard lock(mutex_);
  return inFlightCount_ + incoming_.size();
}

bool UpstreamForwarder::underPressure() const {
  std::lock_guard lock(mutex_);
  return underPressure_;
}

std::map<std::string, std::uint64_t> UpstreamForwarder::refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

void UpstreamForwarder::noteTurnedAway(const std::string &socket) {
  std::lock_guard lock(mutex_);
  countRefusal(socket, {});
}

void UpstreamForwarder::countRefusal(const std::string &source, const std::string &socket) {
  // Past the senders told apart, an owner's sockets count as "uid N others"
  // while there is room for that, and everything else as "others".
  auto count = [this](std::string sender, std::string beyond) {
    auto it = refusals_.find(sender);
    if (it == refusals_.end() && refusals_.size() >= kRefusalSenders) {
      it = refusals_.find(beyond);
      if (it == refusals_.end() && refusals_.size() >= 2 * kRefusalSenders) it = refusals_.try_emplace("others").first;
      else if (it == refusals_.end()) it = refusals_.try_emplace(std::move(beyond)).first;
    } else if (it == refusals_.end()) {
      it = refusals_.try_emplace(std::move(sender)).first;
    }
    ++it->second;
  };
  count(ufd::senderText(source), "others");
  // An owner's socket apart too: one program's refusals told from its owner's other programs'.
  if (source.starts_with(kOwnerSource) && source != kUnknownOwner && !socket.empty())
    count(source + ' ' + ufd::senderText(socket), source + " others");
}

bool UpstreamForwarder::turnsAway(const std::string &domain) const {
  std::lock_guard lock(mutex_);
  // Only from what the thread has counted: queries still posted may be of any domain.
  if (!domain.empty() && domain == atDomainLimit_) return true;
  // (An empty mirror turns nothing away.)
  return !domain.empty() && std::find(std::begin(turnedAway_), std::end(turnedAway_), domain) != std::end(turnedAway_);
}

void UpstreamForwarder::query(const std::string &address, std::uint16_t port, Bytes message,
                              std::chrono::milliseconds timeout, QueryCompletion done, bool ownQuery,
                              std::string domain, std::string source, bool overTcp,
                              std::function<std::string()> askOwner, std::string socket) {
  if (!ownQuery) {
    // The queue to the thread is bounded too (a burst of a few times the cap fits).
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    if (queued_ >= 8 * options_.maxInFlight) {
      countRefusal(source, socket);
      lock.unlock();
      done(Outcome{Outcome::Kind::overloaded, {}, "too many queries in flight"});
      return;
    }
    ++queued_;
  }
  auto r = std::make_unique<Request>();
  r->ownQuery = ownQuery;
  r->overTcp = overTcp;
  r->domain = std::move(domain);
  r->source = std::move(source);
  r->askOwner = std::move(askOwner);
  r->socket = std::move(socket);
  r->address = address;
  r->port = port;
  r->message = std::move(message);
  r->timeout = timeout;
  r->done = std::move(done);
  post(std::move(r));
}

void UpstreamForwarder::probe(const std::string &address, std::uint16_t port, std::chrono::milliseconds timeout,
                              ProbeCompletion done) {
  auto r = std::make_unique<Request>();
  r->isProbe = true;
  r->address = address;
  r->port = port;
  r->timeout = timeout;
  r->probeDone = std::move(done);
  post(std::move(r));
}

void UpstreamForwarder::post(std::unique_ptr<Request> request) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    incoming_.push_back(std::move(request));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
}

void UpstreamForwarder::Share::add(const Request &r) {
  ++held;
  const std::size_t had = domains[r.domain]++;
  if (had) domainRank.erase({had, r.domain});
  domainRank.emplace(had + 1, r.domain);
  const std::size_t bySource = ++sources[r.source];
  if (bySource == 1 && r.ownerKnown()) ++owners;
  if (bySource > topHeld) {
    if (topSource != r.source) topSource = r.source;
    topHeld = bySource;
  }
  if (r.ownerKnown() && !r.socket.empty() && sockets[socketKey(r)]++ == 0) ++ownerSockets[r.source];
  if (!r.ownerKnown()) ++unowned;
  // A zone counts the domains under it that have queries waiting.
  if (had == 0)
    for (const std::string &zone : r.zones) ++suffixes[zone];
}

void UpstreamForwarder::Share::remove(const Request &r) {
  --held;
  auto leave = [](std::unordered_map<std::string, std::size_t> &groups, const std::string &key) {
    const auto it = groups.find(key);
    if (it == groups.end()) return std::size_t(0);
    const std::size_t had = it->second;
    if (--it->second == 0) groups.erase(it);
    return had;
  };
  const std::size_t had = leave(domains, r.domain);
  domainRank.erase({had, r.domain});
  if (had > 1) domainRank.emplace(had - 1, r.domain);
  if (leave(sources, r.source) == 1 && r.ownerKnown()) --owners;
  if (topHeld > 0 && r.source == topSource) {
    --topHeld;
    topStale = true;
  }
  if (r.ownerKnown() && !r.socket.empty() && leave(sockets, socketKey(r)) == 1) leave(ownerSockets, r.source);
  if (!r.ownerKnown()) --unowned;
  if (had == 1)
    for (const std::string &zone : r.zones) leave(suffixes, zone);
}

std::size_t UpstreamForwarder::Share::mostBySource() {
  if (topStale) {
    topStale = false;
    topHeld = 0;
    for (const auto &[source, n] : sources)
      if (n > topHeld) {
        topSource = source;
        topHeld = n;
      }
  }
  return topHeld;
}

std::string UpstreamForwarder::Share::socketKey(const Request &r) { return r.source + '@' + r.socket; }

std::size_t UpstreamForwarder::Share::waiting(const std::unordered_map<std::string, std::size_t> &groups,
                                              const std::string &key) {
  const auto it = groups.find(key);
  return it == groups.end() ? 0 : it->second;
}

std::size_t UpstreamForwarder::reserveOf(std::size_t shareClass) const {
  const std::size_t quarter = options_.maxInFlight / 4;
  return shareClass == quickDomains ? options_.maxInFlight - 2 * quarter : quarter;
}

std::size_t UpstreamForwarder::freeIn(std::size_t shareClass) const {
  // A class may borrow half of what the others leave free of their shares:
  // each keeps at least half its share for queries that come later.
  const Share &own = shares_[shareClass];
  std::size_t capacity = reserveOf(shareClass), total = 0;
  for (std::size_t c = 0; c < kShareClasses; ++c) {
    total += shares_[c].held;
    if (c != shareClass) capacity += (reserveOf(c) - std::min(reserveOf(c), shares_[c].held)) / 2;
  }
  if (own.held >= capacity || total >= options_.maxInFlight) return 0;
  return std::min(capacity - own.held, options_.maxInFlight - total);
}

std::size_t UpstreamForwarder::classOf(const std::string &domain) const {
  const auto it = answered_.find(domain);
  if (it == answered_.end() || ufd::SteadyClock::now() - it->second.at >= ufd::kAnsweredFor) return newDomains;
  return it->second.quick ? quickDomains : slowDomains;
}

std::size_t UpstreamForwarder::domainLimit() const { return std::max<std::size_t>(64, options_.maxInFlight / 4); }

std::size_t UpstreamForwarder::waitingFor(const std::string &domain) const {
  std::size_t waiting = 0;
  for (const Share &share : shares_) waiting += Share::waiting(share.domains, domain);
  return waiting;
}

void UpstreamForwarder::noteAnswered(const Request &r, const Bytes &answer) {
  const std::string &domain = r.domain;
  // A SERVFAIL or a refusal says the upstream could not answer the name.
  const int rcode = answer[3] & 0x0F;
  if (rcode != 0 && rcode != 3) return;
  const auto now = ufd::SteadyClock::now();
  // The owner counts as answered: an account's lookups answered before a
  // flood came vouch for it when the flood holds the door.
  std::string owner = r.ownerKnown() ? r.source : std::string();
  if (owner.empty() && r.askOwner && now - lastOwnerAsked_ >= ufd::kOwnerAskedEvery) {
    lastOwnerAsked_ = now;
    owner = r.askOwner();
  }
  if (owner.starts_with(kOwnerSource) && owner != kUnknownOwner) {
    if (answeredOwners_.size() >= ufd::kAnsweredOwners && !answeredOwners_.count(owner)) {
      std::erase_if(answeredOwners_, [&](const auto &entry) { return now - entry.second >= ufd::kAnsweredOwnerFor; });
      if (answeredOwners_.size() >= ufd::kAnsweredOwners) answeredOwners_.clear();
    }
    answeredOwners_[owner] = now;
  }
  if (answered_.size() >= ufd::kAnsweredDomains && !answered_.count(domain)) {
    // Full: forget the older half.
    std::vector<ufd::SteadyClock::time_point> times;
    times.reserve(answered_.size());
    for (const auto &[d, known] : answered_) times.push_back(known.at);
    auto middle = times.begin() + std::ptrdiff_t(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    const auto cut = *middle;
    std::erase_if(answered_,
                  [&](const auto &entry) { return entry.second.at <= cut || now - entry.second.at >= ufd::kAnsweredFor; });
  }
  // The latest answer tells whether the domain answers quickly.
  answered_[domain] = Answered{now, now - (r.deadline - r.timeout) < ufd::kQuickAnswer};
}

bool UpstreamForwarder::answeredLately(const std::string &owner) const {
  const auto it = answeredOwners_.find(owner);
  return it != answeredOwners_.end() && ufd::SteadyClock::now() - it->second < ufd::kAnsweredOwnerFor;
}

void UpstreamForwarder::updateCounts() {
  std::size_t pending = probes_.size() + streams_.size() + waiting_.size();
  for (const auto &[fd, s] : sockets_) pending += s->pending.size();
  // The domain a query would be turned away for now, per class: the one
  // holding the most of its class, when it holds as many as are free.
  std::string turnedAway[kShareClasses], atLimit;
  bool pressed = false;
  for (std::size_t c = 0; c < kShareClasses; ++c) {
    Share &share = shares_[c];
    const std::size_t free = freeIn(c);
    if (shortOf(c, free)) pressed = true;
    if (share.domainRank.empty()) continue;
    const auto &[count, domain] = *share.domainRank.rbegin();
    if (waitingFor(domain) >= domainLimit()) atLimit = domain;
    // (With none free the door lets it wait: no domain is past its share
    // then; nor while a sender holds enough of the class that what is past
    // its share waits, see mayWait.)
    if (free > 0 && count >= free && classOf(domain) == c && 4 * share.mostBySource() < share.held)
      turnedAway[c] = domain;
  }
  if (pressed) lastPressed_ = ufd::SteadyClock::now();
  std::lock_guard lock(mutex_);
  openCount_ = sockets_.size() + probes_.size() + streams_.size();
  inFlightCount_ = pending;
  for (std::size_t c = 0; c < kShareClasses; ++c) turnedAway_[c].swap(turnedAway[c]);
  atDomainLimit_.swap(atLimit);
  underPressure_ = pressed || pressedRecently();
}

bool UpstreamForwarder::shortOf(std::size_t shareClass, std::size_t free) const {
  // A quarter of the class's own share held, or fewer than half of it
  // free: from here on a flood's ports are told by their owner, before
  // they could hold much as strangers (each port one sender) and keep it
  // until their time-out.
  return shares_[shareClass].held >= reserveOf(shareClass) / 4 || free < reserveOf(shareClass) / 2;
}

bool UpstreamForwarder::pressedRecently() const {
  return lastPressed_ != ufd::SteadyClock::time_point{} && ufd::SteadyClock::now() - lastPressed_ < ufd::kPressureLasts;
}

void UpstreamForwarder::deliver(std::unique_ptr<Request> r, Outcome outcome) {
  if (!r->ownQuery && r->fd >= 0) {
    shares_[r->shareClass].remove(*r);
    slotFreed_ = true;
  }
  if (outcome.kind == Outcome::Kind::overloaded && !r->ownQuery) {
    // Counted by its owner whenever the kernel can tell it, as the door would count it short of slots.
    if (!r->ownerKnown() && r->askOwner) r->source = r->askOwner();
    std::lock_guard lock(mutex_);
    countRefusal(r->source, r->socket);
  }
  // The counts are right before anyone hears of the outcome.
  updateCounts();
  r->done(std::move(outcome));
}

UpstreamForwarder::PooledSocket *UpstreamForwarder::socketFor(const std::string &address, std::uint16_t port,
                                                              std::string &error) {
  std::vector<PooledSocket *> usable;
  for (auto &[fd, s] : sockets_)
    if (!s->retiring && s->port == port && s->address == address) usable.push_back(s.get());
  if (usable.size() >= options_.socketsPerUpstream) return usable[arc4random_uniform(std::uint32_t(usable.size()))];

  sockaddr_storage addr;
  socklen_t len = 0;
  if (!ufd::socketAddress(address, port, addr, len)) {
    error = "not an IP address: " + address;
    return nullptr;
  }
  const int fd = ::socket(addr.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = ufd::errorText(errno);
    return usable.empty() ? nullptr : usable.front();
  }
  ufd::markSocket(fd, options_.mark);
  // ICMP errors arrive per datagram on the error queue, carrying the query
  // that caused them, so a refused query fails at once and alone.
  const int on = 1;
  if (addr.ss_family == AF_INET) ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  else ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
  // connect binds to a random ephemeral port and makes the kernel drop
  // datagrams from anyone but the upstream.
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0) {
    error = ufd::errorText(errno);
    ::close(fd);
    return usable.empty() ? nullptr : usable.front();
  }
  auto socket = std::make_unique<PooledSocket>();
  socket->fd = fd;
  socket->address = address;
  socket->port = port;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLERR;
  ev.data.fd = fd;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
  PooledSocket *raw = socket.get();
  sockets_[fd] = std::move(socket);
  return raw;
}

void UpstreamForwarder::retire(PooledSocket &socket) {
  socket.retiring = true;
  if (!socket.pending.empty()) return;
  const int fd = socket.fd;
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  sockets_.erase(fd);
}

bool UpstreamForwarder::admit(const Request &r) const {
  if (r.ownQuery) return true;
  if (!r.domain.empty() && waitingFor(r.domain) >= domainLimit()) return false;
  // A query let in keeps its slot until its answer or its own time-out, so
  // the door decides: no domain or source may hold as many queries, and no
  // parent zone of new domains as many domains, as its class has slots
  // free. One of them then never takes more than half of what it finds,
  // and the rest stays open to other domains, sources and zones, which a
  // flood of names in slow or silent zones of their own cannot crowd out.
  const Share &own = shares_[r.shareClass];
  const std::size_t free = freeIn(r.shareClass);
  if (free == 0) return false;
  const std::size_t bySource = Share::waiting(own.sources, r.source);
  if (Share::waiting(own.domains, r.domain) >= free) return false;
  // The last slots wait for senders holding none, a few and one more for
  // each owner holding some: however many owners a flood spreads over,
  // each has taken its first and leaves the rest.
  // Many owners flooding hold the door right at that line, so an owner
  // holding fewer than half their mean (a program with a lookup or two
  // nobody answers) still goes on, down to the last few. Half: a flooding
  // owner a query or two short of the others would otherwise go on too,
  // each in turn, until only the last few were left.
  // Past a hundred or so flooding owners half their mean is less than one,
  // and the flood's quick askers may hold most; where its owners come and
  // go together (all timed out at once on a busy machine) they come back as
  // owners holding none and take the last slots too. An owner the upstream
  // answered lately (a flood's names never are), holding fewer than a few,
  // goes on to the last slot; other owners holding none, to half the few.
  const std::size_t kept = std::max<std::size_t>(2, reserveOf(r.shareClass) / 16);
  const bool owner = r.ownerKnown() && r.source != kUnknownOwner;
  const bool belowMean = owner && 2 * bySource * own.owners < own.held - own.unowned;
  const bool answered = owner && bySource < ufd::kAnsweredOwnerHolds && answeredLately(r.source);
  if (bySource == 0 && owner && !answered && 2 * free <= kept) return false;
  if (bySource > 0 && free <= kept + own.owners && !(belowMean && free > kept) && !answered) return false;
  // The same within an owner's share, for its sockets: one program's
  // sockets cannot take the lookups of the same owner's other programs. A socket
  // holding some leaves the last of the owner's share (a few, and one for
  // each of its sockets holding some); one holding none may go a few past it.
  if (r.ownerKnown() && r.source != kUnknownOwner && !r.socket.empty()) {
    if (Share::waiting(own.sockets, Share::socketKey(r)) == 0) return bySource < free + kept && zonesAdmit(r, free);
    if (bySource + 2 + Share::waiting(own.ownerSockets, r.source) >= free) return false;
  }
  if (bySource >= free) return false;
  // Short of slots, queries whose owner was not asked (read before the
  // shortage) are one sender, as are those whose socket the kernel no longer knows:
  // a thousand ports cannot take the last slots while owners are asked.
  if (!r.ownerKnown() && free < reserveOf(r.shareClass) / 4 && own.unowned >= free) return false;
  return zonesAdmit(r, free);
}

bool UpstreamForwarder::zonesAdmit(const Request &r, std::size_t free) const {
  const Share &own = shares_[r.shareClass];
  return std::all_of(r.zones.begin(), r.zones.end(),
                     [&](const std::string &zone) { return Share::waiting(own.suffixes, zone) < free; });
}

void UpstreamForwarder::begin(std::unique_ptr<Request> r) {
  if (r->isProbe) {
    beginProbe(std::move(r));
    return;
  }
  if (!r->ownQuery) {
    {
      std::lock_guard lock(mutex_);
      --queued_;
    }
    r->shareClass = classOf(r->domain);
    // New domains are also counted by the zone above them (the domain
    // without its first label) and their top-level zone: names each in a
    // domain of their own share them.
    if (const auto dot = r->domain.find('.'); r->shareClass == newDomains && dot != std::string::npos) {
      r->zones.push_back("." + r->domain.substr(dot + 1));
      if (const auto last = r->domain.rfind('.'); last != dot) r->zones.push_back("." + r->domain.substr(last + 1));
    }
    // Read before the slots ran short (a batch of packets is read at once, and
    // the door sees it later): the owner is asked now, or one program's
    // thousand ports would count as strangers and another program's query,
    // unowned for the same reason, be turned away with them.
    if (!r->ownerKnown() && r->askOwner &&
        (shortOf(r->shareClass, freeIn(r->shareClass)) || pressedRecently()))
      r->source = r->askOwner();
    // A domain at its quarter is turned away however many slots are free:
    // waiting would not help the rest.
    if (!r->domain.empty() && waitingFor(r->domain) >= domainLimit()) {
      deliver(std::move(r), Outcome{Outcome::Kind::overloaded, {}, "too many queries in flight"});
      return;
    }
    // Behind its socket's queries waiting, it waits too; past its share, it
    // waits while its sender is one of the few the door is busy with.
    if (waitingBySender_.count(r->source) && waitingBySocket_.count(r->waitsAs())) {
      // Where the door would let it in, so may its socket's first waiting: look now, not at the next free slot.
      if (admit(*r)) slotFreed_ = true;
      wait(std::move(r));
      return;
    }
    if (!admit(*r)) {
      if (mayWait(*r)) {
        wait(std::move(r));
      } else {
        deliver(std::move(r), Outcome{Outcome::Kind::overloaded, {}, "too many queries in flight"});
      }
      return;
    }
  }
  launch(std::move(r));
}

bool UpstreamForwarder::mayWait(const Request &r) const {
  // The room is for a burst of one sender or a few, with slots no other
  // sender asks for: among many senders (a flood spread over accounts) it
  // would only hold their refusals back, and cost the thread its time.
  const Share &own = shares_[r.shareClass];
  const std::size_t holds = Share::waiting(own.sources, r.source);
  return holds > 0 && 4 * holds >= own.held;
}

void UpstreamForwarder::wait(std::unique_ptr<Request> r) {
  r->deadline = ufd::SteadyClock::now() + r->timeout;
  if (waiting_.size() >= options_.waitingRoom) {
    // The room is full: a sender with fewer waiting takes the place of the
    // latest of the sender with the most; anyone else is turned away.
    const auto mine = waitingBySender_.find(r->source);
    const std::size_t holds = mine == waitingBySender_.end() ? 0 : mine->second.size();
    if (waitingRank_.empty() || waitingRank_.rbegin()->first <= holds) {
      deliver(std::move(r), Outcome{Outcome::Kind::overloaded, {}, "too many queries in flight"});
      return;
    }
    std::unique_ptr<Request> latest = leaveWaiting(waitingBySender_.at(waitingRank_.rbegin()->second).back());
    deliver(std::move(latest), Outcome{Outcome::Kind::overloaded, {}, "too many queries in flight"});
  }
  nextDeadline_ = std::min(nextDeadline_, r->deadline);
  const std::string source = r->source;
  r->waitKey = r->waitsAs();
  ++waitingBySocket_[r->waitKey];
  waiting_.push_back(std::move(r));
  auto &queue = waitingBySender_[source];
  if (!queue.empty()) waitingRank_.erase({queue.size(), source});
  queue.push_back(std::prev(waiting_.end()));
  waitingRank_.emplace(queue.size(), source);
}

std::unique_ptr<UpstreamForwarder::Request> UpstreamForwarder::leaveWaiting(
    std::list<std::unique_ptr<Request>>::iterator it) {
  std::unique_ptr<Request> r = std::move(*it);
  waiting_.erase(it);
  if (const auto socket = waitingBySocket_.find(r->waitKey); --socket->second == 0) waitingBySocket_.erase(socket);
  const auto entry = waitingBySender_.find(r->source);
  auto &queue = entry->second;
  waitingRank_.erase({queue.size(), r->source});
  // Its sender's oldest (let in, timed out) or latest (given up for another).
  if (queue.front() == it) queue.pop_front();
  else if (queue.back() == it) queue.pop_back();
  else queue.erase(std::find(queue.begin(), queue.end(), it));
  if (queue.empty()) waitingBySender_.erase(entry);
  else waitingRank_.emplace(queue.size(), r->source);
  return r;
}

void UpstreamForwarder::letWaitingIn() {
  slotFreed_ = false;
  auto room = [this] {
    for (std::size_t c = 0; c < kShareClasses; ++c)
      if (freeIn(c) > 0) return true;
    return false;
  };
  const auto now = ufd::SteadyClock::now();
  // In order: a socket's later queries never go past its earlier one. Once
  // every socket waiting has one the door holds back, the rest wait too.
  std::unordered_set<std::string_view> behind;
  for (auto it = waiting_.begin(); it != waiting_.end() && behind.size() < waitingBySocket_.size() && room();) {
    const Request &r = **it;
    if (behind.count(r.waitKey) || !admit(r)) {
      behind.insert(r.waitKey);
      ++it;
      continue;
    }
    const auto next = std::next(it);
    std::unique_ptr<Request> going = leaveWaiting(it);
    // What is left of its own time-out.
    going->timeout = std::max(std::chrono::milliseconds(1),
                              std::chrono::duration_cast<std::chrono::milliseconds>(going->deadline - now));
    launch(std::move(going));
    it = next;
  }
}

void UpstreamForwarder::launch(std::unique_ptr<Request> r) {
  if (r->message.size() < 12 || r->message.size() > 65535) {
    deliver(std::move(r), Outcome{Outcome::Kind::sendFailed, {}, "not a DNS message"});
    return;
  }
  if (r->overTcp) {
    beginStream(std::move(r));
    return;
  }
  std::string error;
  PooledSocket *socket = socketFor(r->address, r->port, error);
  if (!socket) {
    deliver(std::move(r), Outcome{Outcome::Kind::connectionFailed, {}, error});
    return;
  }
  std::uint16_t id = 0;
  do id = std::uint16_t(arc4random());
  while (socket->pending.count(id));
  r->clientId[0] = r->message[0];
  r->clientId[1] = r->message[1];
  r->message[0] = std::uint8_t(id >> 8);
  r->message[1] = std::uint8_t(id);
  ssize_t sent = ::send(socket->fd, r->message.data(), r->message.size(), MSG_NOSIGNAL);
  // A send can report an earlier datagram's ICMP error; this one was not sent.
  if (sent < 0 && (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH)) {
    drainErrors(*socket);
    sent = ::send(socket->fd, r->message.data(), r->message.size(), MSG_NOSIGNAL);
  }
  if (sent < 0) {
    deliver(std::move(r), Outcome{Outcome::Kind::sendFailed, {}, ufd::errorText(errno)});
    return;
  }
  const auto sentAt = ufd::SteadyClock::now();
  r->deadline = sentAt + r->timeout;
  // A datagram lost on the way (an upstream's full buffer, a lossy link) would
  // cost the asking program a SERVFAIL at the time-out, where its own resolver
  // would have asked again: a quarter of the way in, it is sent once more.
  r->resendAt = sentAt + r->timeout / 4;
  nextDeadline_ = std::min(nextDeadline_, r->resendAt);
  r->fd = socket->fd;
  Request &waiting = *r;
  socket->pending[id] = std::move(r);
  if (!waiting.ownQuery) shares_[waiting.shareClass].add(waiting);
  if (++socket->uses >= options_.queriesPerSocket) retire(*socket);
}

void UpstreamForwarder::beginProbe(std::unique_ptr<Request> r) {
  sockaddr_storage addr;
  socklen_t len = 0;
  if (!ufd::socketAddress(r->address, r->port, addr, len)) {
    r->probeDone(false);
    return;
  }
  const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    r->probeDone(false);
    return;
  }
  ufd::markSocket(fd, options_.mark);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    r->probeDone(false);
    return;
  }
  epoll_event ev{};
  ev.events = EPOLLOUT | EPOLLERR | EPOLLHUP;
  ev.data.fd = fd;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
  r->deadline = ufd::SteadyClock::now() + r->timeout;
  nextDeadline_ = std::min(nextDeadline_, r->deadline);
  probes_[fd] = std::move(r);
}

void UpstreamForwarder::beginStream(std::unique_ptr<Request> r) {
  if (streams_.size() >= options_.maxStreams) {
    deliver(std::move(r), Outcome{Outcome::Kind::overloaded, {}, "too many queries in flight"});
    return;
  }
  sockaddr_storage addr;
  socklen_t len = 0;
  if (!ufd::socketAddress(r->address, r->port, addr, len)) {
    deliver(std::move(r), Outcome{Outcome::Kind::connectionFailed, {}, "not an IP address: " + r->address});
    return;
  }
  const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    deliver(std::move(r), Outcome{Outcome::Kind::connectionFailed, {}, ufd::errorText(errno)});
    return;
  }
  ufd::markSocket(fd, options_.mark);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 && errno != EINPROGRESS) {
    const int error = errno;
    ::close(fd);
    deliver(std::move(r), Outcome{Outcome::Kind::connectionFailed, {}, ufd::errorText(error)});
    return;
  }
  // The framed query goes out once the connection is up.
  Bytes framed(2 + r->message.size());
  framed[0] = std::uint8_t(r->message.size() >> 8);
  framed[1] = std::uint8_t(r->message.size());
  std::memcpy(framed.data() + 2, r->message.data(), r->message.size());
  r->received = std::move(framed);
  epoll_event ev{};
  ev.events = EPOLLOUT | EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP;
  ev.data.fd = fd;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
  r->fd = fd;
  r->deadline = ufd::SteadyClock::now() + r->timeout;
  nextDeadline_ = std::min(nextDeadline_, r->deadline);
  shares_[r->shareClass].add(*r);
  streams_[fd] = std::move(r);
}

void UpstreamForwarder::streamReady(int fd, std::uint32_t events) {
  const auto it = streams_.find(fd);
  if (it == streams_.end()) return;
  Request &r = *it->second;
  // While sending, `received` holds the framed query; then the answer.
  const bool sending = r.written < 2 + r.message.size();
  if (sending) {
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    if (error) {
      streamDone(fd, Outcome{Outcome::Kind::connectionFailed, {}, ufd::errorText(error)});
      return;
    }
    if (!(events & EPOLLOUT)) {
      if (events & (EPOLLERR | EPOLLHUP)) streamDone(fd, Outcome{Outcome::Kind::connectionFailed, {}, "connection closed"});
      return;
    }
    const ssize_t n = ::send(fd, r.received.data() + r.written, r.received.size() - r.written, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n < 0) {
      streamDone(fd, Outcome{Outcome::Kind::sendFailed, {}, ufd::errorText(errno)});
      return;
    }
    r.written += std::size_t(n);
    if (r.written < r.received.size()) return;
    r.received.clear();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP;
    ev.data.fd = fd;
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &ev);
    return;
  }
  std::uint8_t buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      streamDone(fd, Outcome{Outcome::Kind::noAnswer, {}, r.received.empty() ? "no answer" : "answer cut short"});
      return;
    }
    r.received.insert(r.received.end(), buffer, buffer + n);
    if (r.received.size() < 2) continue;
    const std::size_t length = std::size_t(r.received[0]) << 8 | r.received[1];
    if (r.received.size() < 2 + length) {
      r.received.reserve(2 + length);  // a large answer grows its buffer once
      continue;
    }
    Bytes answer(r.received.begin() + 2, r.received.begin() + std::ptrdiff_t(2 + length));
    if (!dnsAnswerMatchesQuery(answer, r.message)) {
      streamDone(fd, Outcome{Outcome::Kind::noAnswer, {}, "not the answer to the query"});
      return;
    }
    noteAnswered(r, answer);
    streamDone(fd, Outcome{Outcome::Kind::answered, std::move(answer), {}});
    return;
  }
}

std::unique_ptr<UpstreamForwarder::Request> UpstreamForwarder::closeConnection(
    std::map<int, std::unique_ptr<Request>> &requests, int fd) {
  auto it = requests.find(fd);
  if (it == requests.end()) return nullptr;
  std::unique_ptr<Request> r = std::move(it->second);
  requests.erase(it);
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  return r;
}

void UpstreamForwarder::streamDone(int fd, Outcome outcome) {
  if (auto r = closeConnection(streams_, fd)) deliver(std::move(r), std::move(outcome));
}

void UpstreamForwarder::probeDone(int fd, bool reachable) {
  auto r = closeConnection(probes_, fd);
  if (!r) return;
  updateCounts();
  r->probeDone(reachable);
}

void UpstreamForwarder::drainErrors(PooledSocket &socket) {
  for (;;) {
    std::uint8_t payload[512];
    alignas(cmsghdr) char control[512];
    iovec iov{payload, sizeof payload};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(socket.fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    int error = ECONNREFUSED;
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
          (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
        sock_extended_err e;
        std::memcpy(&e, CMSG_DATA(c), sizeof e);
        error = int(e.ee_errno);
      }
    if (n < 2) continue;
    auto it = socket.pending.find(ufd::idOf(payload));
    if (it == socket.pending.end()) continue;
    std::unique_ptr<Request> r = std::move(it->second);
    socket.pending.erase(it);
    deliver(std::move(r), Outcome{Outcome::Kind::noAnswer, {}, ufd::errorText(error)});
  }
}

void UpstreamForwarder::readable(PooledSocket &socket) {
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(socket.fd, buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      drainErrors(socket);
      continue;
    }
    if (n < 12) continue;
    auto it = socket.pending.find(ufd::idOf(buffer));
    if (it == socket.pending.end()) continue;
    const ByteView datagram(buffer, std::size_t(n));
    if (!dnsAnswerMatchesQuery(datagram, it->second->message)) continue;
    std::unique_ptr<Request> r = std::move(it->second);
    socket.pending.erase(it);
    Bytes answer(datagram.begin(), datagram.end());
    if (!r->ownQuery) noteAnswered(*r, answer);
    answer[0] = r->clientId[0];
    answer[1] = r->clientId[1];
    deliver(std::move(r), Outcome{Outcome::Kind::answered, std::move(answer), {}});
  }
  drainErrors(socket);
}

void UpstreamForwarder::expire() {
  // Under a flood the thread wakes thousands of times a second: the pass
  // over every query waiting runs only when one of them is due.
  const auto now = ufd::SteadyClock::now();
  if (now < nextDeadline_) return;
  auto next = ufd::SteadyClock::time_point::max();
  // The descriptors of probes or TCP queries that are due; `next` learns the others' deadlines.
  auto due = [&](const std::map<int, std::unique_ptr<Request>> &requests) {
    std::vector<int> expired;
    for (const auto &[fd, r] : requests)
      if (r->deadline <= now) expired.push_back(fd);
      else next = std::min(next, r->deadline);
    return expired;
  };
  for (int fd : due(probes_)) probeDone(fd, false);
  for (int fd : due(streams_)) streamDone(fd, Outcome{Outcome::Kind::timedOut, {}, {}});
  std::vector<int> emptied;
  for (auto &[fd, socket] : sockets_) {
    for (auto it = socket->pending.begin(); it != socket->pending.end();) {
      Request &q = *it->second;
      if (q.deadline > now) {
        if (q.resendAt <= now) {
          // Same ID, same socket: whichever copy is answered first ends it.
          q.resendAt = ufd::SteadyClock::time_point::max();
          [[maybe_unused]] const ssize_t sent = ::send(socket->fd, q.message.data(), q.message.size(), MSG_NOSIGNAL);
        }
        next = std::min({next, q.resendAt, q.deadline});
        ++it;
        continue;
      }
      std::unique_ptr<Request> r = std::move(it->second);
      it = socket->pending.erase(it);
      deliver(std::move(r), Outcome{Outcome::Kind::timedOut, {}, {}});
    }
    if (socket->retiring && socket->pending.empty()) emptied.push_back(fd);
  }
  for (int fd : emptied) retire(*sockets_[fd]);
  // A query still waiting for the door when its time-out passes is turned away.
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if ((*it)->deadline > now) {
      next = std::min(next, (*it)->deadline);
      ++it;
      continue;
    }
    const auto after = std::next(it);
    deliver(leaveWaiting(it), Outcome{Outcome::Kind::overloaded, {}, "too many queries in flight"});
    it = after;
  }
  // Completions run above may have begun nothing here (they post), so this holds.
  nextDeadline_ = next;
}

void UpstreamForwarder::run() {
  epoll_event events[64];
  for (;;) {
    const auto earliest = nextDeadline_;
    int timeoutMs = -1;
    if (earliest != ufd::SteadyClock::time_point::max()) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(earliest - ufd::SteadyClock::now());
      timeoutMs = int(std::max<long long>(0, wait.count() + 1));
    }
    const int n = ::epoll_wait(epollFd_, events, 64, timeoutMs);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wakeFd_) {
        std::uint64_t v;
        [[maybe_unused]] auto r = ::read(wakeFd_, &v, sizeof v);
        std::vector<std::unique_ptr<Request>> incoming;
        {
          std::lock_guard lock(mutex_);
          if (stopping_) return;
          incoming.swap(incoming_);
        }
        // Queries just asked first: those waiting take the slots nobody else asks for.
        for (auto &request : incoming) begin(std::move(request));
        if (slotFreed_ && !waiting_.empty()) letWaitingIn();
        continue;
      }
      if (auto s = sockets_.find(fd); s != sockets_.end()) {
        PooledSocket &socket = *s->second;
        readable(socket);
        if (socket.retiring && socket.pending.empty()) retire(socket);
        continue;
      }
      if (streams_.count(fd)) {
        streamReady(fd, events[i].events);
        continue;
      }
      if (probes_.count(fd)) {
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        probeDone(fd, error == 0 && !(events[i].events & (EPOLLERR | EPOLLHUP)));
      }
    }
    expire();
    if (slotFreed_ && !waiting_.empty()) letWaitingIn();
    slotFreed_ = false;
    updateCounts();
    std::lock_guard lock(mutex_);
    if (stopping_) return;
  }
}

}  // namespace vantry
