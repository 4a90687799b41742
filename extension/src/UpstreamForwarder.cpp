#include "UpstreamForwarder.h"

#include "platform/core/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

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

}  // namespace upstream_forwarder_detail

namespace ufd = upstream_forwarder_detail;

struct UpstreamForwarder::Request {
  bool isProbe = false;
  std::string address;
  std::uint16_t port = 0;
  Bytes message;
  std::chrono::milliseconds timeout{0};
  ufd::SteadyClock::time_point deadline;
  QueryCompletion done;
  ProbeCompletion probeDone;
  int fd = -1;
};

UpstreamForwarder::UpstreamForwarder(unsigned mark) : mark_(mark) {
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
  for (auto &[fd, request] : active_) ::close(fd);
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
  return activeCount_;
}

void UpstreamForwarder::query(const std::string &address, std::uint16_t port, Bytes message,
                              std::chrono::milliseconds timeout, QueryCompletion done) {
  auto r = std::make_unique<Request>();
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

void UpstreamForwarder::begin(std::unique_ptr<Request> r) {
  sockaddr_storage addr;
  socklen_t len = 0;
  if (!ufd::socketAddress(r->address, r->port, addr, len)) {
    if (r->isProbe) r->probeDone(false);
    else r->done(Outcome{Outcome::Kind::connectionFailed, {}, "not an IP address: " + r->address});
    return;
  }
  const int fd = ::socket(addr.ss_family, (r->isProbe ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    const std::string error = ufd::errorText(errno);
    if (r->isProbe) r->probeDone(false);
    else r->done(Outcome{Outcome::Kind::connectionFailed, {}, error});
    return;
  }
  ufd::markSocket(fd, mark_);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 && errno != EINPROGRESS) {
    const std::string error = ufd::errorText(errno);
    ::close(fd);
    if (r->isProbe) r->probeDone(false);
    else r->done(Outcome{Outcome::Kind::connectionFailed, {}, error});
    return;
  }
  if (!r->isProbe) {
    const ssize_t sent = ::send(fd, r->message.data(), r->message.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      const std::string error = ufd::errorText(errno);
      ::close(fd);
      r->done(Outcome{Outcome::Kind::sendFailed, {}, error});
      return;
    }
  }
  epoll_event ev{};
  ev.events = r->isProbe ? (EPOLLOUT | EPOLLERR | EPOLLHUP) : (EPOLLIN | EPOLLERR);
  ev.data.fd = fd;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
  r->fd = fd;
  r->deadline = ufd::SteadyClock::now() + r->timeout;
  active_[fd] = std::move(r);
  std::lock_guard lock(mutex_);
  activeCount_ = active_.size();
}

std::unique_ptr<UpstreamForwarder::Request> UpstreamForwarder::release(int fd) {
  auto it = active_.find(fd);
  if (it == active_.end()) return nullptr;
  std::unique_ptr<Request> r = std::move(it->second);
  active_.erase(it);
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  {
    std::lock_guard lock(mutex_);
    activeCount_ = active_.size();
  }
  return r;
}

void UpstreamForwarder::finish(int fd, Outcome outcome) {
  if (std::unique_ptr<Request> r = release(fd)) r->done(std::move(outcome));
}

void UpstreamForwarder::finishProbe(int fd, bool reachable) {
  if (std::unique_ptr<Request> r = release(fd)) r->probeDone(reachable);
}

void UpstreamForwarder::readable(int fd) {
  auto it = active_.find(fd);
  if (it == active_.end()) return;
  Request &r = *it->second;
  if (r.isProbe) {
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    finishProbe(fd, error == 0);
    return;
  }
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EINTR) continue;
      finish(fd, Outcome{Outcome::Kind::noAnswer, {}, ufd::errorText(errno)});
      return;
    }
    if (n == 0) {
      finish(fd, Outcome{Outcome::Kind::noAnswer, {}, {}});
      return;
    }
    const ByteView datagram(buffer, std::size_t(n));
    if (!dnsAnswerMatchesQuery(datagram, r.message)) continue;
    finish(fd, Outcome{Outcome::Kind::answered, Bytes(datagram.begin(), datagram.end()), {}});
    return;
  }
}

void UpstreamForwarder::run() {
  epoll_event events[64];
  for (;;) {
    int timeoutMs = -1;
    if (!active_.empty()) {
      auto earliest = ufd::SteadyClock::time_point::max();
      for (const auto &[fd, r] : active_) earliest = std::min(earliest, r->deadline);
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
        for (auto &request : incoming) begin(std::move(request));
        continue;
      }
      readable(fd);
    }
    const auto now = ufd::SteadyClock::now();
    std::vector<int> expired;
    for (const auto &[fd, r] : active_)
      if (r->deadline <= now) expired.push_back(fd);
    for (int fd : expired) {
      auto it = active_.find(fd);
      if (it == active_.end()) continue;
      if (it->second->isProbe) finishProbe(fd, false);
      else finish(fd, Outcome{Outcome::Kind::timedOut, {}, {}});
    }
    std::lock_guard lock(mutex_);
    if (stopping_) return;
  }
}

}  // namespace vantry
