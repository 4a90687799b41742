// The daemon's own sockets to the outside: a small pool of connected UDP
// sockets per upstream carrying every forwarded query, and the TCP
// reachability probe of the fail-open check. All are marked (SO_MARK) so the
// tunnel's routing rule lets them bypass the tunnel. One thread waits on all
// of them; each request ends in exactly one outcome, delivered on that thread
// (or at once on the caller's thread when the forwarder is full).
//
// Queries in flight are capped and share a fixed pool of sockets, so no flood
// can use up the process's descriptors. When the cap is reached, a query for a
// domain with fewer queries waiting takes the place of the oldest query of the
// domain holding the most; otherwise it is turned away at once. A flood of
// names nobody answers thus crowds out only its own domain. Each query leaves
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
#include <string>
#include <thread>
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

  struct Options {
    unsigned mark = 0;                  // 0: sockets are not marked
    std::size_t maxInFlight = 150;      // client queries waiting for an answer
    std::size_t socketsPerUpstream = 4;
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
  // `domain`: the share of the cap the query counts against (its registrable domain).
  void query(const std::string &address, std::uint16_t port, Bytes message, std::chrono::milliseconds timeout,
             QueryCompletion done, bool ownQuery = false, std::string domain = {});
  // Whether a TCP connection to address:port opens within the time-out.
  void probe(const std::string &address, std::uint16_t port, std::chrono::milliseconds timeout,
             ProbeCompletion done);

  // Whether a client's query counted against `domain` would be turned away
  // if asked now: the cap is reached and the domain already holds the most
  // (or every domain holds one). Lets a flood be answered on the caller's
  // thread without a hand-over per query; the thread still decides the rest.
  bool turnsAway(const std::string &domain) const;

  // Descriptors the forwarder holds now (pooled sockets and probes).
  std::size_t openSockets() const;
  // Queries and probes waiting for their outcome.
  std::size_t inFlight() const;

 private:
  struct Request;
  struct PooledSocket;
  void post(std::unique_ptr<Request> request);
  void run();
  void begin(std::unique_ptr<Request> request);
  bool admit(const Request &request);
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
  std::size_t clientCount_ = 0, busiestCount_ = 0;  // more mirrors: clients' queries, the busiest domain's
  std::string busiest_;
  // On the thread only.
  std::map<int, std::unique_ptr<PooledSocket>> sockets_;  // by descriptor
  std::map<int, std::unique_ptr<Request>> probes_;        // by descriptor
  // Clients' queries waiting, per domain, oldest first: (socket, our ID).
  std::map<std::string, std::vector<std::pair<int, std::uint16_t>>> byDomain_;
  std::size_t clientPending_ = 0;
  // No query's deadline comes before this (the expiry pass moves it on).
  std::chrono::steady_clock::time_point nextDeadline_ = std::chrono::steady_clock::time_point::max();
  std::thread thread_;
};

}  // namespace vantry
