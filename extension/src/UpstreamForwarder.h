// The daemon's own sockets to the outside: one fresh UDP socket per upstream
// query attempt, and the TCP reachability probe of the fail-open check. Both
// are marked (SO_MARK) so the tunnel's routing rule lets them bypass the tunnel.
// One thread waits on all of them; each request ends in exactly one outcome,
// delivered on that thread.
//
// An upstream datagram counts as the answer only when its ID and its question
// match the query that was sent; any other datagram on the socket is ignored
// and the attempt keeps waiting until its time-out.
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
    enum class Kind { answered, connectionFailed, sendFailed, noAnswer, timedOut };
    Kind kind = Kind::noAnswer;
    Bytes answer;       // when answered
    std::string error;  // the system's text for a failure
  };
  using QueryCompletion = std::function<void(Outcome)>;
  using ProbeCompletion = std::function<void(bool reachable)>;

  // mark 0: sockets are not marked.
  explicit UpstreamForwarder(unsigned mark = 0);
  ~UpstreamForwarder();  // outcomes not yet delivered are dropped
  // Stops the thread; later requests are ignored. Not from a completion.
  void stop();

  // Sends the DNS message to address:port (IPv4 or IPv6 text) and waits up
  // to timeout for the matching answer.
  void query(const std::string &address, std::uint16_t port, Bytes message, std::chrono::milliseconds timeout,
             QueryCompletion done);
  // Whether a TCP connection to address:port opens within the time-out.
  void probe(const std::string &address, std::uint16_t port, std::chrono::milliseconds timeout,
             ProbeCompletion done);

  // How many sockets are open now (tests check that attempts clean up).
  std::size_t openSockets() const;

 private:
  struct Request;
  void post(std::unique_ptr<Request> request);
  void run();
  void begin(std::unique_ptr<Request> request);
  // Forgets the request on `fd` and closes the socket; null when none is active.
  std::unique_ptr<Request> release(int fd);
  void finish(int fd, Outcome outcome);
  void finishProbe(int fd, bool reachable);
  void readable(int fd);

  unsigned mark_ = 0;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Request>> incoming_;
  bool stopping_ = false;
  std::map<int, std::unique_ptr<Request>> active_;  // by socket, on the thread only
  std::size_t activeCount_ = 0;
  std::thread thread_;
};

}  // namespace vantry
