// A DNS resolver on the loopback for the provider's upstream: it answers
// every query with A records (192.0.2.7 unless told otherwise), or stays
// silent, or first sends datagrams that are not the answer.
#pragma once

#include "PacketCodec.h"
#include "support/DnsTestPackets.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sievegate_test {

class FakeUpstream {
 public:
  enum class Mode {
    answer,             // the matching answer
    silent,             // nothing at all
    wrongIdThenAnswer,  // a datagram with another ID, then the answer
    onlyWrongQuestion,  // a datagram with the right ID but another question, nothing else
    onlyRepeats,        // a query's first datagram is dropped (as by a full buffer), a copy sent again answered
  };

  // Port 0 picks one; a given port lets two resolvers share it on different addresses.
  explicit FakeUpstream(const std::string &address = "127.0.0.1", std::uint16_t port = 0);
  ~FakeUpstream();

  std::uint16_t port() const { return port_; }
  const std::string &address() const { return address_; }
  void setMode(Mode mode) { mode_ = mode; }
  void setAnswer(const std::string &name, std::vector<std::string> addresses);
  // Names ending in this suffix are never answered (over UDP or TCP), whatever the mode.
  void setSilentSuffix(const std::string &suffix) {
    std::lock_guard lock(mutex_);
    silentSuffix_ = suffix;
  }
  // Forwarded queries; the daemon's own health checks (for the root) apart.
  int queries() const { return queries_; }
  int healthChecks() const { return healthChecks_; }
  bool isOpen() const { return fd_ >= 0; }
  // DNS over TCP on the same port: answers as over UDP, or for a name given
  // here one TXT record of that many bytes (too large for a datagram).
  void setLongTxt(const std::string &name, std::size_t bytes);
  int tcpQueries() const { return tcpQueries_; }
  // Until at least `count` queries came over TCP; false when the time-out came first.
  bool waitForTcpQueries(int count, std::chrono::milliseconds timeout);
  // Over UDP and TCP, the answer for this name is what `make` builds from the query.
  void setCustomAnswer(const std::string &name, std::function<Bytes(ByteView query)> make);

 private:
  void run();
  std::string address_;
  std::uint16_t port_ = 0;
  int fd_ = -1;
  int wakeFd_ = -1;
  std::atomic<Mode> mode_{Mode::answer};
  std::atomic<int> queries_{0};
  std::atomic<int> healthChecks_{0};
  std::set<std::pair<std::uint16_t, std::string>> firstCopies_;  // run()'s own: the IDs and names seen once
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> answers_;
  std::string silentSuffix_;
  std::thread thread_;
  void serveTcp();
  void serveConnection(int fd);
  bool silentLocked(const std::string &name) const;  // under mutex_
  std::vector<std::thread> connectionThreads_;
  int tcpFd_ = -1;
  std::atomic<int> tcpQueries_{0};
  std::condition_variable tcpQueryCame_;
  std::map<std::string, std::size_t> longTxt_;
  std::map<std::string, std::function<Bytes(ByteView)>> custom_;
  std::thread tcpThread_;
};

// A socket of `type` (SOCK_DGRAM, SOCK_STREAM) bound to a port the kernel
// picks on 127.0.0.1, which goes to `port`; -1 (port 0) when that fails.
int loopbackSocket(int type, std::uint16_t &port);

// A loopback UDP or TCP port with nobody listening on 127.0.0.1 or 127.0.0.2
// (for refused connections); no other test can take it meanwhile.
std::uint16_t closedPort(bool tcp);

// A TCP listener on 127.0.0.1 that accepts connections (the reachable probe target).
class TcpListener {
 public:
  TcpListener();
  ~TcpListener();
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace sievegate_test
