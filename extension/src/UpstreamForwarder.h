// The daemon's own sockets to the outside: a small pool of connected UDP
// sockets per upstream carrying every forwarded query, and the TCP
// reachability probe of the fail-open check. All are marked (SO_MARK) so the
// tunnel's routing rule lets them bypass the tunnel. One thread waits on all
// of them; each request ends in exactly one outcome, delivered on that thread
// (or at once on the caller's thread when the forwarder is full).
//
// Queries in flight are capped, but a slot costs no descriptor: they share a
// pool of sockets (more sockets for more slots, within the descriptor limit),
// so no flood can use up the process's descriptors. The slots are shared
// fairly, so that names nobody answers cannot crowd out the names that are
// answered, however many domains and ports they come from:
//  - two classes: queries for domains the upstream answered (NOERROR or
//    NXDOMAIN) in the last ten minutes, and the rest (new domains, and the
//    domains of a flood, whose names are never answered). Each class is
//    reserved a share (answered domains three quarters, the rest a quarter):
//    when the cap is reached, a query of a class below its share takes the
//    place of one of the other class's;
//  - within a class, the domain holding the most gives up its oldest query
//    to a domain holding at least two fewer; otherwise the source (address
//    and 1,024-port range) holding the most gives it up to a source holding
//    at least two fewer; otherwise the oldest query of the class goes: a query that has waited longest is the least likely
//    to be answered, and the slots then hold the latest names of a flood;
//  - a query of the domain holding the most in its class (two or more) is
//    turned away at once instead, and so is one of a domain holding a
//    quarter of the slots (at least 64) even while slots are free: a flood
//    of one domain crowds out only itself, and never holds all the slots,
//    which would all time out together and be taken again in one burst.
// Each attempt keeps its full time-out unless the cap is reached. Each query leaves
// with a random ID of our own (the client's is put back in the answer) from a
// socket bound to a random port, and a socket is replaced after a while, so an
// off-path forger has both to guess. An upstream datagram counts as the answer
// only when it arrives on the query's socket with the query's ID and question;
// anything else is ignored and the attempt keeps waiting until its time-out.
#pragma once

#include "PacketCodec.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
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
  struct Options {
    unsigned mark = 0;                  // 0: sockets are not marked
    std::size_t maxInFlight = kDefaultMaxInFlight;  // client queries waiting for an answer
    std::size_t socketsPerUpstream = 0;  // 0: one per 64 slots, at least 4, within the descriptor limit
    std::size_t queriesPerSocket = 2000;  // then the socket (and its port) is replaced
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
  // port range): the shares of the cap the query counts against.
  void query(const std::string &address, std::uint16_t port, Bytes message, std::chrono::milliseconds timeout,
             QueryCompletion done, bool ownQuery = false, std::string domain = {}, std::string source = {});
  // Whether a TCP connection to address:port opens within the time-out.
  void probe(const std::string &address, std::uint16_t port, std::chrono::milliseconds timeout,
             ProbeCompletion done);

  // Whether a client's query counted against `domain` would be turned away
  // if asked now: the cap is reached and the domain already holds the most
  // of its class. Lets a flood of one domain be answered on the caller's
  // thread without a hand-over per query; the thread still decides the rest.
  bool turnsAway(const std::string &domain) const;

  // Descriptors the forwarder holds now (pooled sockets and probes).
  std::size_t openSockets() const;
  // Queries and probes waiting for their outcome.
  std::size_t inFlight() const;

 private:
  struct Request;
  struct PooledSocket;
  // The queries of one class waiting, oldest first, with their domains' and sources'.
  struct Share {
    using Queue = std::map<std::uint64_t, Request *>;  // by admission order
    Queue byAge;
    std::unordered_map<std::string, Queue> domains, sources;
    std::set<std::pair<std::size_t, std::string>> domainRank, sourceRank;  // (waiting, key)
    void add(Request &r);
    void remove(const Request &r);
    static std::size_t waiting(const std::unordered_map<std::string, Queue> &groups, const std::string &key);
  };
  enum ShareClass : std::size_t { newDomains = 0, answeredDomains = 1 };
  void post(std::unique_ptr<Request> request);
  void run();
  void begin(std::unique_ptr<Request> request);
  bool admit(const Request &request);
  Request *victimIn(const Share &share, const Request *asking) const;
  void evict(Request &victim);
  bool answeredRecently(const std::string &domain) const;
  void noteAnswered(const std::string &domain, const Bytes &answer);
  std::size_t reserveOf(std::size_t shareClass) const;
  std::size_t domainLimit() const;
  std::size_t waitingFor(const std::string &domain) const;
  void beginProbe(std::unique_ptr<Request> request);
  PooledSocket *socketFor(const std::string &address, std::uint16_t port, std::string &error);
  void retire(PooledSocket &socket);
  void deliver(std::unique_ptr<Request> request, Outcome outcome);
  void readable(PooledSocket &socket);
  void drainErrors(PooledSocket &socket);
  void probeDone(int fd, bool reachable);
  void expire();
  void updateCounts();

  Options options_;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Request>> incoming_;
  bool stopping_ = false;
  std::size_t queued_ = 0;  // clients' queries posted and not yet begun (under mutex_)
  std::size_t openCount_ = 0, inFlightCount_ = 0;  // mirrors for other threads (under mutex_)
  std::size_t clientCount_ = 0;  // more mirrors: clients' queries, the domains turned away now
  std::string turnedAway_[2], atDomainLimit_;
  // On the thread only.
  std::map<int, std::unique_ptr<PooledSocket>> sockets_;  // by descriptor
  std::map<int, std::unique_ptr<Request>> probes_;        // by descriptor
  // Clients' queries waiting, per class.
  Share shares_[2];
  std::uint64_t admitted_ = 0;
  std::size_t clientPending_ = 0;
  // Domains with an answer, and when it came.
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> answered_;
  // No query's deadline comes before this (the expiry pass moves it on).
  std::chrono::steady_clock::time_point nextDeadline_ = std::chrono::steady_clock::time_point::max();
  std::thread thread_;
};

}  // namespace vantry
