// A client that churns TCP connections to a DNS server's port 53, for the
// TCP rows of bench/sievegate_load.sh: many connects in flight at once over
// one epoll, each connection closed as soon as its handshake completes, or
// held idle for HOLD seconds first; with RATE, at most RATE begun a second.
// A connection is closed with a reset, never a FIN: a closing client keeps
// its port in TIME_WAIT for a minute, and the ports would run out long before
// the server's table does.
//
//   sievegate_tcp_churn SERVER SECONDS [RATE [HOLD [IN-FLIGHT]]]
// RATE 0 (the default): as fast as the server takes them. Prints the
// connects made (handshakes completed) on stdout, and what failed on stderr;
// IN-FLIGHT (256) caps the connects under way at once. A connect not made in
// 3 s is given up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

// Closed with a reset: no TIME_WAIT on this side.
void resetClose(int fd) {
  const linger now{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(fd);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 6) {
    std::fprintf(stderr, "usage: %s SERVER SECONDS [RATE [HOLD [IN-FLIGHT]]]\n", argv[0]);
    return 2;
  }
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(53);
  if (::inet_pton(AF_INET, argv[1], &server.sin_addr) != 1) {
    std::fprintf(stderr, "sievegate_tcp_churn: %s is no IPv4 address\n", argv[1]);
    return 2;
  }
  const double seconds = std::atof(argv[2]);
  const double rate = argc > 3 ? std::atof(argv[3]) : 0;
  const double hold = argc > 4 ? std::atof(argv[4]) : 0;
  const std::size_t inFlight = argc > 5 ? std::size_t(std::atol(argv[5])) : 256;
  if (seconds <= 0 || rate < 0 || hold < 0 || inFlight == 0) {
    std::fprintf(stderr, "sievegate_tcp_churn: SECONDS and IN-FLIGHT must be positive, RATE and HOLD not negative\n");
    return 2;
  }
  // A second of held connections at the burst's rate, and those under way.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  if (ep < 0) {
    std::perror("sievegate_tcp_churn: epoll");
    return 1;
  }
  std::unordered_map<int, Clock::time_point> pending;  // descriptor -> when its connect began
  std::deque<std::pair<Clock::time_point, int>> held;   // (when to close, descriptor)
  unsigned long made = 0, failed = 0, begun = 0;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  Clock::time_point lastSweep = start;
  epoll_event events[256];
  for (;;) {
    const auto now = Clock::now();
    if (now >= end) break;
    while (!held.empty() && held.front().first <= now) {
      resetClose(held.front().second);
      held.pop_front();
    }
    const double elapsed = std::chrono::duration<double>(now - start).count();
    while (pending.size() < inFlight && (rate == 0 || double(begun) < elapsed * rate)) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) break;  // out of descriptors for now: the held ones free some
      if (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) < 0 && errno != EINPROGRESS) {
        ++failed;
        resetClose(fd);
        ++begun;
        continue;
      }
      epoll_event want{};
      want.events = EPOLLOUT;
      want.data.fd = fd;
      ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &want);
      pending.emplace(fd, now);
      ++begun;
    }
    // A millisecond at most: the pace, the held connections and the end are checked as often.
    const int n = ::epoll_wait(ep, events, 256, 1);
    const auto after = Clock::now();
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      pending.erase(fd);
      ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
          !(events[i].events & (EPOLLERR | EPOLLHUP))) {
        ++made;
        if (hold > 0) {
          held.emplace_back(after + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(hold)), fd);
          continue;
        }
      } else {
        ++failed;
      }
      resetClose(fd);
    }
    if (after - lastSweep >= std::chrono::milliseconds(100)) {
      lastSweep = after;
      for (auto it = pending.begin(); it != pending.end();) {
        if (after - it->second > std::chrono::seconds(3)) {  // given up: not made
          ::epoll_ctl(ep, EPOLL_CTL_DEL, it->first, nullptr);
          resetClose(it->first);
          ++failed;
          it = pending.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  for (const auto &[fd, at] : pending) resetClose(fd);
  for (const auto &[at, fd] : held) resetClose(fd);
  ::close(ep);
  std::fprintf(stderr, "sievegate_tcp_churn: %lu made, %lu failed or given up, %lu begun\n", made, failed, begun);
  std::printf("%lu\n", made);
  return 0;
}
