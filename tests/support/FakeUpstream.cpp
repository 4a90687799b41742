/*
 * Answers DNS queries over UDP and TCP on one port number from background threads, so tests can
 * script what an upstream replies, and hands out loopback sockets and closed ports. One thread
 * loops over UDP datagrams; another accepts TCP connections and gives each a thread of its own.
 * Both paths read the name out of the query, look it up in tables the setters fill under one
 * mutex, and build the reply with the packet helpers. An eventfd ends them all: every blocking
 * wait also polls it, and the destructor signals it before joining.
 */
#include "FakeUpstream.h"

#include "DnsTestPackets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace sievegate_test {

FakeUpstream::FakeUpstream(const std::string &address, std::uint16_t port) : address_(address) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  // DNS over TCP answers on the UDP port's number. With port 0 the kernel
  // picks a UDP port whose TCP twin another socket (any test's outgoing
  // connection) may hold: pick again until both are ours.
  for (int attempt = 0; attempt < 64; ++attempt) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Set anew on each try, because getsockname below overwrites it with the port the kernel
    // picked. That overwritten value is what the TCP socket then binds and what port_ finally
    // holds.
    a.sin_port = htons(port);
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    tcpFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(tcpFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(tcpFd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(tcpFd_, 256) == 0) break;
    ::close(tcpFd_);
    tcpFd_ = -1;
    if (port != 0) break;  // a given port keeps its UDP side
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) return;
  port_ = ntohs(a.sin_port);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
  // The threads read the descriptors without a lock, so they start only once all of these are set.
  thread_ = std::thread([this] { run(); });
  if (tcpFd_ >= 0) tcpThread_ = std::thread([this] { serveTcp(); });
}

FakeUpstream::~FakeUpstream() {
  if (wakeFd_ >= 0) {
    // Nobody reads the eventfd, so this one write keeps it readable and wakes every thread polling
    // it, however many connections are open.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (tcpThread_.joinable()) tcpThread_.join();
  // Only the accepting thread appends to this vector, so it must be joined before the loop. The
  // descriptors close last, since the threads poll them until they end.
  for (std::thread &t : connectionThreads_) t.join();
  if (tcpFd_ >= 0) ::close(tcpFd_);
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void FakeUpstream::setAnswer(const std::string &name, std::vector<std::string> addresses) {
  std::lock_guard lock(mutex_);
  answers_[name] = std::move(addresses);
}

bool FakeUpstream::waitForTcpQueries(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return tcpQueryCame_.wait_for(lock, timeout, [&] { return tcpQueries_ >= count; });
}

bool FakeUpstream::silentLocked(const std::string &name) const {
  // An empty suffix silences nothing, and the root's empty name is shorter than any other suffix,
  // so it is never silenced.
  return !silentSuffix_.empty() && name.size() >= silentSuffix_.size() &&
         name.compare(name.size() - silentSuffix_.size(), silentSuffix_.size(), silentSuffix_) == 0;
}

void FakeUpstream::run() {
  std::uint8_t buffer[65536];
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    ::poll(fds, 2, -1);
    if (fds[1].revents) return;
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &len);
    // A DNS header takes 12 bytes; anything shorter, a failed receive (-1) included, is dropped
    // uncounted.
    if (n < 12) continue;
    const ByteView query(buffer, std::size_t(n));
    std::string name;
    // Each label is a length byte and its text, up to a zero byte: for "a.example" the 1 at offset
    // 12 leads to the 7 at 14, then to the zero at 22.
    for (std::size_t p = 12; p < query.size() && query[p] != 0; p += 1 + query[p]) {
      if (!name.empty()) name += '.';
      name.append(reinterpret_cast<const char *>(query.data() + p + 1), query[p]);
    }
    // The daemon checks an upstream's health with a query for the root; it
    // may arrive at any moment, so it never counts as a forwarded query.
    ++(name.empty() ? healthChecks_ : queries_);
    std::vector<std::string> addresses = {"192.0.2.7"};
    {
      std::lock_guard lock(mutex_);
      if (auto it = answers_.find(name); it != answers_.end()) addresses = it->second;
      if (silentLocked(name)) continue;
    }
    auto send = [&](const Bytes &m) { ::sendto(fd_, m.data(), m.size(), 0, reinterpret_cast<sockaddr *>(&from), len); };
    // Copied out so that the maker runs without the mutex and may itself call the setters.
    std::function<Bytes(ByteView)> custom;
    {
      std::lock_guard lock(mutex_);
      if (auto it = custom_.find(name); it != custom_.end()) custom = it->second;
    }
    const Bytes answer = custom ? custom(query) : dnsAnswer(query, addresses);
    // Read for each datagram, so a new mode takes effect without a restart. TCP replies do not
    // consult it.
    switch (mode_.load()) {
      case Mode::answer:
        send(answer);
        break;
      case Mode::silent:
        break;
      case Mode::wrongIdThenAnswer: {
        Bytes wrong = answer;
        // Flipping bits in both bytes guarantees a different ID: 0x1234 becomes 0x4891.
        wrong[0] ^= 0x5A;
        wrong[1] ^= 0xA5;
        send(wrong);
        send(answer);
        break;
      }
      case Mode::onlyRepeats:
        // emplace reports true only for a new pair of ID and name, so the first datagram is
        // dropped and each later copy answered. The same name under a new ID counts as a new
        // query.
        if (!firstCopies_.emplace(std::uint16_t(query[0] << 8 | query[1]), name).second) send(answer);
        break;
      case Mode::onlyWrongQuestion: {
        Bytes other = dnsAnswer(dnsQuery("spoofed.example"), {"203.0.113.66"});
        other[0] = query[0];
        other[1] = query[1];
        send(other);
        break;
      }
    }
  }
}

void FakeUpstream::setCustomAnswer(const std::string &name, std::function<Bytes(ByteView query)> make) {
  std::lock_guard lock(mutex_);
  custom_[name] = std::move(make);
}

void FakeUpstream::setLongTxt(const std::string &name, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  longTxt_[name] = bytes;
}

namespace {
// Reads n bytes; false at the end of the stream or once `wake` is signalled.
bool readExactly(int fd, int wake, std::uint8_t *p, std::size_t n) {
  // A stream may deliver fewer bytes than asked for, so this loops until all n have arrived.
  for (std::size_t done = 0; done < n;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 || fds[1].revents) return false;
    const ssize_t r = ::recv(fd, p + done, n - done, 0);
    if (r <= 0) return false;
    done += std::size_t(r);
  }
  return true;
}

}  // namespace

void FakeUpstream::serveTcp() {
  for (;;) {
    pollfd fds[2] = {{tcpFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    ::poll(fds, 2, -1);
    if (fds[1].revents) return;
    const int c = ::accept4(tcpFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    // Each connection served on its own, as a resolver does: a held one holds no other.
    connectionThreads_.emplace_back([this, c] { serveConnection(c); });
  }
}

void FakeUpstream::serveConnection(int c) {
  {
    std::uint8_t length[2];
    while (readExactly(c, wakeFd_, length, 2)) {
      // Over TCP a two-byte length, high byte first, precedes each message: 0x01 0x2C means 300
      // bytes.
      Bytes query((std::size_t(length[0]) << 8) | length[1]);
      if (query.size() < 12 || !readExactly(c, wakeFd_, query.data(), query.size())) break;
      {
        // Counted under the mutex although atomic: otherwise a waiter could check the count, miss
        // this notification and sleep on.
        std::lock_guard lock(mutex_);
        ++tcpQueries_;
      }
      tcpQueryCame_.notify_all();
      std::string name;
      for (std::size_t p = 12; p < query.size() && query[p] != 0; p += 1 + query[p]) {
        if (!name.empty()) name += '.';
        name.append(reinterpret_cast<const char *>(query.data() + p + 1), query[p]);
      }
      {
        std::lock_guard lock(mutex_);
        // The connection stays open, so the client sees silence rather than a close, and further
        // queries on it are still read.
        if (silentLocked(name)) continue;
      }
      std::optional<std::size_t> txt;
      {
        std::lock_guard lock(mutex_);
        if (auto it = longTxt_.find(name); it != longTxt_.end()) txt = it->second;
      }
      std::function<Bytes(ByteView)> custom;
      {
        std::lock_guard lock(mutex_);
        if (auto it = custom_.find(name); it != custom_.end()) custom = it->second;
      }
      // A custom maker takes precedence over a long TXT size, and that over the default address.
      const Bytes answer = custom ? custom(query) : txt ? dnsTxtAnswer(query, *txt) : dnsAnswer(query, {"192.0.2.7"});
      Bytes framed = {std::uint8_t(answer.size() >> 8), std::uint8_t(answer.size())};
      framed.insert(framed.end(), answer.begin(), answer.end());
      // MSG_NOSIGNAL turns a write to a closed peer into an error; a SIGPIPE would by default end
      // the whole test process.
      if (::send(c, framed.data(), framed.size(), MSG_NOSIGNAL) != ssize_t(framed.size())) break;
    }
    ::close(c);
  }
}

namespace {
bool bindable(bool tcp, const char *address, std::uint16_t port) {
  const int fd = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &a.sin_addr);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

std::uint16_t closedPort(bool tcp) {
  // Below the ephemeral range: every other socket of the tests binds port 0,
  // so none can take this port between the check and its use.
  int low = 32768;
  if (FILE *f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    // Only the first number, the low end of the range, matters. With 32768 the search starts at
    // 32767 and goes down to 1024, below which ports are normally privileged.
    if (std::fscanf(f, "%d", &low) != 1) low = 32768;
    std::fclose(f);
  }
  for (int port = low - 1; port >= 1024; --port)
    if (bindable(tcp, "127.0.0.1", std::uint16_t(port)) && bindable(tcp, "127.0.0.2", std::uint16_t(port)))
      return std::uint16_t(port);
  return 0;
}

int loopbackSocket(int type, std::uint16_t &port) {
  port = 0;
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

TcpListener::TcpListener() {
  // Nothing here calls accept: the kernel completes handshakes for the listen queue, which is
  // enough for a connect to succeed.
  fd_ = loopbackSocket(SOCK_STREAM, port_);
  ::listen(fd_, 8);
}

TcpListener::~TcpListener() { ::close(fd_); }

}  // namespace sievegate_test
