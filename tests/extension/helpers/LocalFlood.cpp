// A local program flooding the tunnel's DNS address with names nobody
// answers, run by the namespace tests under the uid they choose (setpriv, or
// an account's subordinate uids): the daemon sees it as any program would.
//
//   sievegate-local-flood MODE [--rate Q] [--ports P] [--connections C]
//                         [--uids N --first-uid U [--heavy H --weight W]]
//                         [--socket-uids N --first-uid U]
//                         [--suffix S] [--seconds T] [--names FILE] [--slow 1]
//
// MODE: fresh (each datagram from a socket of its own, closed right after
// it is sent), ports (P sockets in turn), tcp (C connections, each asking
// again as soon as its reply comes; with --slow 1, each sends a query's first
// byte, and every 2 s its rest and the next one's first byte). With --uids, N processes each take one
// uid from U on and share the rate and the connections (the first H of them,
// with --heavy, each asking W times as fast as the others); with --socket-uids
// one process makes its P sockets (tcp: C connections) for each of N uids from U on (its
// file-system uid set to each in turn, as a container's runtime may). With --names, the
// queries ask the names of FILE in turn (the first word of each line, as
// dnsperf reads them; each process of --uids its own lines of them) instead
// of never-answered ones. It writes "flooding" once it sends, and stops when
// its standard input closes (or after T seconds), then writes "sent N" (tcp
// in one process: "sent N reset R", R the connections the daemon reset).
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::string mode;
  double rate = 10000;
  int ports = 16, connections = 64, uids = 0, socketUids = 0, heavy = 0;
  double weight = 1;
  unsigned firstUid = 0;
  std::string suffix = "silent";
  bool slow = false;
  int seconds = 60;
  std::vector<std::string> names;
  // Which of the names this process asks: every `stride`th from `offset`.
  long stride = 1, offset = 0;
};

std::vector<std::uint8_t> query(const std::string &name, std::uint16_t id) {
  std::vector<std::uint8_t> q = {std::uint8_t(id >> 8), std::uint8_t(id), 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t dot = std::min(name.find('.', start), name.size());
    q.push_back(std::uint8_t(dot - start));
    q.insert(q.end(), name.begin() + std::ptrdiff_t(start), name.begin() + std::ptrdiff_t(dot));
    start = dot + 1;
  }
  q.insert(q.end(), {0, 0, 1, 0, 1});
  return q;
}

sockaddr_in server() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(53);
  ::inet_pton(AF_INET, "10.13.37.1", &a.sin_addr);
  return a;
}

// Each query a name of its own, in a domain and top-level zone of its own.
std::string nameFor(const Settings &s, long i, unsigned who) {
  if (!s.names.empty()) return s.names[std::size_t(i * s.stride + s.offset) % s.names.size()];
  const std::string n = std::to_string(who) + "x" + std::to_string(i);
  return "n.d" + n + ".t" + n + s.suffix;
}

// This process's new sockets are uid's from here on (its file-system uid).
bool ownsNewSockets(unsigned uid) {
  // setfsuid answers with the uid before: asked twice, the second tells whether the first took.
  ::setfsuid(uid);
  return ::setfsuid(uid) == int(uid);
}

bool stopped(const std::atomic<bool> &stop, Clock::time_point end) { return stop.load() || Clock::now() >= end; }

long floodUdp(const Settings &s, unsigned who, const std::atomic<bool> &stop, Clock::time_point end,
              const std::function<void()> &ready) {
  const sockaddr_in to = server();
  std::vector<int> fds;
  if (s.mode == "ports")
    for (int k = 0; k < std::max(1, s.socketUids); ++k) {
      const unsigned uid = s.firstUid + unsigned(k);
      if (s.socketUids > 0 && !ownsNewSockets(uid)) return -1;
      for (int i = 0; i < s.ports; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) fds.push_back(fd);
      }
    }
  if (s.socketUids > 0) ::setfsuid(::getuid());
  ready();
  // Paced in steps of a millisecond, the load's own pace.
  const double perStep = s.rate / 1000.0;
  double owed = 0;
  long sent = 0;
  auto next = Clock::now();
  std::uint8_t drain[512];
  while (!stopped(stop, end)) {
    for (owed += perStep; owed >= 1; owed -= 1, ++sent) {
      const auto q = query(nameFor(s, sent, who), std::uint16_t(sent));
      if (fds.empty()) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ::sendto(fd, q.data(), q.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ::close(fd);
      } else {
        const int fd = fds[std::size_t(sent) % fds.size()];
        while (::recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        ::send(fd, q.data(), q.size(), MSG_DONTWAIT);
      }
    }
    next += std::chrono::milliseconds(1);
    std::this_thread::sleep_until(next);
  }
  for (int fd : fds) ::close(fd);
  return sent;
}

// A blocking connection to the daemon (sends give up after 2 s); -1 when it did not open.
int connectTo(const sockaddr_in &to) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval limit{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) return fd;
  ::close(fd);
  return -1;
}

long resets = 0;  // tcp: connections the daemon reset (or closed), each connected again with --slow

long floodTcp(const Settings &s, unsigned who, const std::atomic<bool> &stop, Clock::time_point end,
              const std::function<void()> &ready) {
  const sockaddr_in to = server();
  struct Held {
    int fd = -1;
    std::size_t got = 0;
    std::vector<std::uint8_t> rest;  // --slow: the part of its query not yet sent
    unsigned uid = 0;                 // with --socket-uids: its socket's owner
  };
  std::vector<Held> held;
  long sent = 0;
  // A query whole, or with --slow its first byte now and the rest at the next round.
  auto ask = [&](Held &h) {
    auto q = query(nameFor(s, sent, who), std::uint16_t(sent));
    q.insert(q.begin(), {std::uint8_t(q.size() >> 8), std::uint8_t(q.size())});
    const std::size_t now = s.slow ? 1 : q.size();
    if (::send(h.fd, q.data(), now, MSG_NOSIGNAL) == ssize_t(now)) ++sent;
    h.rest.assign(q.begin() + std::ptrdiff_t(now), q.end());
    h.got = 0;
  };
  for (int k = 0; k < std::max(1, s.socketUids); ++k) {
    const unsigned uid = s.firstUid + unsigned(k);
    if (s.socketUids > 0 && !ownsNewSockets(uid)) return -1;
    for (int i = 0; i < s.connections && !stopped(stop, end); ++i)
      if (const int fd = connectTo(to); fd >= 0) {
        held.push_back({fd, 0, {}, uid});
        ask(held.back());
      }
  }
  if (s.socketUids > 0) ::setfsuid(::getuid());
  std::vector<pollfd> polls;
  for (const Held &h : held) polls.push_back({h.fd, POLLIN, 0});
  ready();
  auto round = Clock::now();
  while (!stopped(stop, end)) {
    if (s.slow && Clock::now() - round >= std::chrono::seconds(2)) {
      // The rest of each query, then the first byte of the next: each
      // connection always holds part of a query.
      round = Clock::now();
      for (Held &h : held) {
        if (!h.rest.empty()) ::send(h.fd, h.rest.data(), h.rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ask(h);
      }
    }
    if (::poll(polls.data(), polls.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      std::uint8_t buffer[4096];
      const ssize_t n = ::recv(held[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (s.slow && (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))) {
        // Reset to make room: --slow connects again, as the same owner.
        ++resets;
        ::close(held[i].fd);
        if (s.socketUids > 0) ownsNewSockets(held[i].uid);
        held[i].fd = polls[i].fd = connectTo(to);
        if (s.socketUids > 0) ::setfsuid(::getuid());
        if (held[i].fd >= 0) ask(held[i]);
        continue;
      }
      if (n <= 0) continue;
      // Any reply (a SERVFAIL after the upstream's time-out) and it asks again.
      held[i].got += std::size_t(n);
      if (!s.slow) ask(held[i]);
    }
  }
  for (const Held &h : held) ::close(h.fd);
  return sent;
}

// `ready` once the sockets are open and the first queries sent.
long flood(const Settings &s, unsigned who, const std::function<void()> &ready) {
  std::atomic<bool> stop{false};
  const auto end = Clock::now() + std::chrono::seconds(s.seconds);
  // Standard input closing is the test's word to stop.
  std::thread watcher([&] {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    stop = true;
  });
  watcher.detach();
  return s.mode == "tcp" ? floodTcp(s, who, stop, end, ready) : floodUdp(s, who, stop, end, ready);
}

}  // namespace

int main(int argc, char **argv) {
  Settings s;
  if (argc < 2) return 2;
  s.mode = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--rate") s.rate = std::atof(value.c_str());
    else if (key == "--ports") s.ports = std::atoi(value.c_str());
    else if (key == "--connections") s.connections = std::atoi(value.c_str());
    else if (key == "--uids") s.uids = std::atoi(value.c_str());
    else if (key == "--heavy") s.heavy = std::atoi(value.c_str());
    else if (key == "--weight") s.weight = std::atof(value.c_str());
    else if (key == "--socket-uids") s.socketUids = std::atoi(value.c_str());
    else if (key == "--first-uid") s.firstUid = unsigned(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "--suffix") s.suffix = value;
    else if (key == "--slow") s.slow = value == "1";
    else if (key == "--seconds") s.seconds = std::atoi(value.c_str());
    else if (key == "--names") {
      std::ifstream in(value);
      for (std::string line; std::getline(in, line);)
        if (const std::string name = line.substr(0, line.find(' ')); !name.empty()) s.names.push_back(name);
      if (s.names.empty()) return 2;
    } else return 2;
  }
  if (s.mode != "fresh" && s.mode != "ports" && s.mode != "tcp") return 2;
  if (s.heavy < 0 || s.heavy > s.uids || s.weight <= 0) return 2;
  auto announce = [] {
    std::printf("flooding\n");
    std::fflush(stdout);
  };
  if (s.uids <= 0) {
    const long sent = flood(s, unsigned(::getuid()), announce);
    if (s.mode == "tcp") std::printf("sent %ld reset %ld\n", sent, resets);
    else std::printf("sent %ld\n", sent);
    return 0;
  }
  // One process per uid, each with its share of the rate and its own sockets.
  Settings each = s;
  const double shares = double(s.uids - s.heavy) + double(s.heavy) * s.weight;
  each.connections = s.connections / s.uids;
  each.stride = s.uids;
  std::vector<pid_t> children;
  int pipes[2], readies[2];
  if (::pipe(pipes) != 0 || ::pipe(readies) != 0) return 1;
  for (int k = 0; k < s.uids; ++k) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipes[0]);
      ::close(readies[0]);
      const unsigned uid = s.firstUid + unsigned(k);
      each.offset = k;
      each.rate = s.rate / shares * (k < s.heavy ? s.weight : 1.0);
      if (::setgroups(0, nullptr) != 0 && errno != EPERM) _exit(3);
      if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) _exit(3);
      const long sent = flood(each, uid, [&] {
        [[maybe_unused]] auto w = ::write(readies[1], "r", 1);
        ::close(readies[1]);
      });
      const std::string line = std::to_string(sent) + "\n";
      [[maybe_unused]] auto w = ::write(pipes[1], line.data(), line.size());
      _exit(0);
    }
    if (pid > 0) children.push_back(pid);
  }
  ::close(pipes[1]);
  ::close(readies[1]);
  // Once every child sends (a child that failed closes its end unannounced).
  char c;
  while (::read(readies[0], &c, 1) > 0) {
  }
  announce();
  long total = 0;
  FILE *in = ::fdopen(pipes[0], "r");
  long n = 0;
  while (in && std::fscanf(in, "%ld", &n) == 1) total += n;
  int failed = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  std::printf("sent %ld\n", total);
  return failed ? 1 : 0;
}
