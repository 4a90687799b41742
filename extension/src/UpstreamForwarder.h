// The daemon's own sockets to the outside: a small pool of connected UDP
// sockets per upstream carrying every forwarded query, and the TCP
// reachability probe of the fail-open check. All are marked (SO_MARK) so the
// tunnel's routing rule lets them bypass the tunnel. One thread waits on all
// of them; each request ends in exactly one outcome, delivered on that thread
// (or at once on the caller's thread when the forwarder is full).
//
// Queries in flight are capped, but a slot costs no descriptor: they share a
// pool of sockets (more sockets for more slots, within the descriptor limit),
// so no flood can use up the process's descriptors. A query let in keeps its
// slot until its answer or its own time-out, never given up for another.
// One the door does not let in waits in a bounded room, in order, while
// its sender holds a quarter of its class at least (a burst of one sender
// or a few; among many senders it is turned away at once), and goes in
// once the door lets it, after the queries just asked (as slots come free);
// it is given up only when its own time-out passes, or when another
// sender's query needs its place there (the sender with the most waiting
// gives up its latest): one account's burst, with nobody else asking, is
// answered, not refused. Its socket's later queries wait behind it. The door shares the slots out, so that
// names in slow zones or nobody answers cannot crowd out the names that are
// answered, however many domains and ports they come from:
//  - three classes: queries for domains the upstream answered (NOERROR or
//    NXDOMAIN) in the last ten minutes within half a second, those it
//    answered more slowly, and the rest (new domains, and the domains of a
//    flood). Each class has a share (quick domains half, the others a
//    quarter each) and may borrow half of what the others leave free of theirs;
//  - within a class, no domain and no sender may hold as many queries as
//    the class has slots free, and among new domains no parent zone (the
//    domain without its first label) nor top-level zone as many domains: one
//    of them never takes more than half of what it finds, and new domains of
//    other zones and senders always find a slot, however many zones a flood
//    spans. A sender is an address and port, and while slots run short the
//    owner of the local socket (see `underPressure`): a program's thousand
//    ports are one sender;
//  - the last free slots of a class (a few, and one for each owner holding
//    some) are kept for senders holding none of its queries (but half the
//    few, for an owner), owners holding fewer than half the owners' mean
//    (but the few), and owners holding fewer than a few whose lookups the
//    upstream answered in the last minute (to the last slot: an account
//    with a lookup or two nobody answers, among hundreds of flooding owners
//    holding as little, or coming back together as owners holding none);
//    and so the last of an owner's share for its sockets holding none:
//    however many owners a flood spreads over, and whichever of an owner's
//    sockets floods, a sender or socket that asks now and then still finds
//    a slot;
//  - a domain holding a quarter of the slots (at least 64) is turned away
//    even while slots are free.
// Queries that came over TCP go over TCP too, each on a connection of its
// own (answers too large for a datagram), through the same door and shares,
// all at once: a name nobody answers holds one slot, never the others.
// Their connections are capped within the descriptor limit. Each UDP query leaves
// with a random ID of our own (the client's is put back in the answer) from a
// socket bound to a random port, and a socket is replaced after a while, so an
// off-path forger has both to guess. An upstream datagram counts as the answer
// only when it arrives on the query's socket with the query's ID and question;
// anything else is ignored and the attempt keeps waiting until its time-out.
#pragma once

#include "PacketCodec.h"

#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vantry {

class UpstreamForwarder {
 public:
  struct Outcome {
    enum class Kind { answered, connectionFailed, sendFailed, noAnswer, timedOut, overloaded };
    Kind kind = Kind::noAnswer;
    Bytes answer;       // when answered
    std::string error;  // the system's text for a failure
  };
  using QueryCompletion = std::function<void(Outcome)>;
  using ProbeCompletion = std::function<void(bool reachable)>;

  static constexpr std::size_t kDefaultMaxInFlight = 1024;
  static constexpr std::size_t kDefaultWaitingRoom = std::size_t(-1);
  // A `source` that names the asking socket's owner begins with this.
  static constexpr std::string_view kOwnerSource = "uid ";
  // The `source` of every socket whose owner the kernel cannot tell (gone
  // already, as a flood's sockets closed right after sending): one sender.
  static constexpr std::string_view kUnknownOwner = "uid ?";
  // The `source` of every socket whose owner is a uid of no account (in no
  // account's subordinate range, not in the password file): one sender too.
  static constexpr std::string_view kNoAccount = "uid none";
  struct Options {
    unsigned mark = 0;                  // 0: sockets are not marked
    std::size_t maxInFlight = kDefaultMaxInFlight;  // client queries waiting for an answer
    std::size_t socketsPerUpstream = 0;  // 0: one per 64 slots, at least 4, within the descriptor limit
    std::size_t queriesPerSocket = 2000;  // then the socket (and its port) is replaced
    std::size_t maxStreams = 0;  // TCP queries at once; 0: a quarter of the descriptor limit, 32 to 512
    std::size_t waitingRoom = kDefaultWaitingRoom;  // queries the door let wait; by default three eighths of maxInFlight
  };

  explicit UpstreamForwarder(Options options);
  UpstreamForwarder() : UpstreamForwarder(Options{}) {}
  ~UpstreamForwarder();  // outcomes not yet delivered are dropped
  // Stops the thread; later requests are ignored. Not from a completion.
  void stop();

  // Sends the DNS message to address:port (IPv4 or IPv6 text) and waits up
  // to timeout for the matching answer. `ownQuery`: the daemon's own health
  // query, which the cap on clients' queries does not turn away.
  // `domain` (its registrable domain) and `source` (who asked: an address and
  // port): the shares of the cap the query counts against.
  // `overTcp`: asked on a TCP connection of its own (the message as it is).
  // `askOwner`: the asking socket's owner as a `source`, asked at the door when
  // slots have run short since `source` was taken as an address and port.
  // `socket`: the asking socket (its address and port), told apart within its owner's share.
  void query(const std::string &address, std::uint16_t port, Bytes message, std::chrono::milliseconds timeout,
             QueryCompletion done, bool ownQuery = false, std::string domain = {}, std::string source = {},
             bool overTcp = false, std::function<std::string()> askOwner = {}, std::string socket = {});
  // Whether a TCP connection to address:port opens within the time-out.
  void probe(const std::string &address, std::uint16_t port, std::chrono::milliseconds timeout,
             ProbeCompletion done);

  // Whether a client's query counted against `domain` would be turned away
  // if asked now: the domain, holding the most of its class, holds as many
  // as the class has free (some), or its quarter of the slots. Lets a flood of one domain be answered on the caller's
  // thread without a hand-over per query; the thread still decides the rest.
  bool turnsAway(const std::string &domain) const;

  // Whether some class of queries holds a quarter of its share or has
  // fewer than half of it free, or did in the last 10 s: only then is a sender worth telling apart
  // by more than its port.
  bool underPressure() const;

  // Clients' queries turned away so far (at the door, by the bound on the
  // queue to the thread, or on the packet path for their domain), by who
  // asked, as the door tells senders apart (a query given up while it
  // waited counts too: it never left): "uid N" (all of that owner's),
  // "uid N address:port" (one of its sockets), "uid ?" (sockets the kernel no
  // longer knows), or an address and port (asked before anyone's owner
  // counted). The first kRefusalSenders senders are told apart; later
  // sockets of an owner count as "uid N others", the rest as "others". An
  // upstream's time-out is no refusal.
  static constexpr std::size_t kRefusalSenders = 4096;
  std::map<std::string, std::uint64_t> refusals() const;
  // Counts a query the packet path turned away for its domain (see turnsAway); `socket` as in query.
  void noteTurnedAway(const std::string &socket);

  // Descriptors the forwarder holds now (pooled sockets and probes).
  std::size_t openSockets() const;
  // Queries and probes waiting for their outcome.
  std::size_t inFlight() const;

 private:
  struct Request;
  struct PooledSocket;
  // The queries of one class waiting, counted by domain and source; the
  // domains waiting, by parent zone (new domains only).
  struct Share {
    std::size_t held = 0;
    std::size_t unowned = 0;  // of them, those whose sender is no socket owner
    std::size_t owners = 0;   // senders that are socket owners, holding some
    std::unordered_map<std::string, std::size_t> domains, sources, suffixes;
    // Of queries whose source is an owner: by owner and socket, and each
    // owner's sockets holding some.
    std::unordered_map<std::string, std::size_t> sockets, ownerSockets;
    std::set<std::pair<std::size_t, std::string>> domainRank;  // (waiting, domain)
    // The sender holding the most, and how many it holds; once one of its
    // queries ended, another may hold more (`topStale`) until counted again.
    std::string topSource;
    std::size_t topHeld = 0;
    bool topStale = false;
    std::size_t mostBySource();
    void add(const Request &r);
    void remove(const Request &r);
    static std::size_t waiting(const std::unordered_map<std::string, std::size_t> &groups, const std::string &key);
    static std::string socketKey(const Request &r);
  };
  enum ShareClass : std::size_t { newDomains = 0, slowDomains = 1, quickDomains = 2 };
  static constexpr std::size_t kShareClasses = 3;
  void post(std::unique_ptr<Request> request);
  void run();
  void begin(std::unique_ptr<Request> request);
  // Sends a query the door let in.
  void launch(std::unique_ptr<Request> request);
  bool admit(const Request &request) const;
  // Whether a query the door did not let in may wait: its sender holds a quarter of its class at least.
  bool mayWait(const Request &request) const;
  // Lets the query wait for the door, or turns it (or another sender's latest) away.
  void wait(std::unique_ptr<Request> request);
  // Lets in the waiting queries the door now admits, oldest first.
  void letWaitingIn();
  std::unique_ptr<Request> leaveWaiting(std::list<std::unique_ptr<Request>>::iterator it);
  // No zone above the query's domain holds as many domains as its class has free.
  bool zonesAdmit(const Request &request, std::size_t free) const;
  std::size_t freeIn(std::size_t shareClass) const;
  std::size_t classOf(const std::string &domain) const;
  void noteAnswered(const Request &request, const Bytes &answer);
  bool answeredLately(const std::string &owner) const;
  std::size_t reserveOf(std::size_t shareClass) const;
  std::size_t domainLimit() const;
  std::size_t waitingFor(const std::string &domain) const;
  void beginProbe(std::unique_ptr<Request> request);
  void beginStream(std::unique_ptr<Request> request);
  void streamReady(int fd, std::uint32_t events);
  void streamDone(int fd, Outcome outcome);
  // Takes the request of a connection of its own out of `requests`, and closes the connection.
  std::unique_ptr<Request> closeConnection(std::map<int, std::unique_ptr<Request>> &requests, int fd);
  PooledSocket *socketFor(const std::string &address, std::uint16_t port, std::string &error);
  void retire(PooledSocket &socket);
  void deliver(std::unique_ptr<Request> request, Outcome outcome);
  void readable(PooledSocket &socket);
  void drainErrors(PooledSocket &socket);
  void probeDone(int fd, bool reachable);
  void expire();
  void updateCounts();
  // Under mutex_.
  void countRefusal(const std::string &source, const std::string &socket);
  bool pressedRecently() const;
  bool shortOf(std::size_t shareClass, std::size_t free) const;

  Options options_;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Request>> incoming_;
  bool stopping_ = false;
  std::size_t queued_ = 0;  // clients' queries posted and not yet begun (under mutex_)
  std::size_t openCount_ = 0, inFlightCount_ = 0;  // mirrors for other threads (under mutex_)
  std::string turnedAway_[kShareClasses], atDomainLimit_;  // more mirrors: the domains turned away now
  bool underPressure_ = false;
  std::map<std::string, std::uint64_t> refusals_;  // (under mutex_)
  // On the thread only.
  std::map<int, std::unique_ptr<PooledSocket>> sockets_;  // by descriptor
  std::map<int, std::unique_ptr<Request>> probes_;        // by descriptor
  std::map<int, std::unique_ptr<Request>> streams_;       // TCP queries, by descriptor
  // Clients' queries waiting, per class.
  Share shares_[kShareClasses];
  // Queries waiting for the door, oldest first; each sender's, oldest first,
  // and the senders by how many they have waiting; how many each socket has
  // waiting (see Request::waitsAs).
  std::list<std::unique_ptr<Request>> waiting_;
  std::unordered_map<std::string, std::deque<std::list<std::unique_ptr<Request>>::iterator>> waitingBySender_;
  std::unordered_map<std::string, std::size_t> waitingBySocket_;
  std::set<std::pair<std::size_t, std::string>> waitingRank_;
  bool slotFreed_ = false;  // since the waiting were last looked at
  // Domains with an answer: when it came, and whether it came quickly.
  struct Answered {
    std::chrono::steady_clock::time_point at;
    bool quick = false;
  };
  std::unordered_map<std::string, Answered> answered_;
  // Owners whose lookups the upstream answered, and when it last did; when
  // an answer's owner was last asked outside the door.
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> answeredOwners_;
  std::chrono::steady_clock::time_point lastOwnerAsked_{};
  std::chrono::steady_clock::time_point lastPressed_{};  // when a class last ran short
  // No query's deadline comes before this (the expiry pass moves it on).
  std::chrono::steady_clock::time_point nextDeadline_ = std::chrono::steady_clock::time_point::max();
  std::thread thread_;
};

}  // namespace vantry
