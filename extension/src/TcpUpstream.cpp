/*
 * Sends DNS queries to a resolver over TCP, one at a time, on a worker thread. ask() puts a job in
 * a bounded queue and wakes run(), which takes jobs in order, gives each to exchange() and passes
 * the result to the job's completion. Queue and stop flag live in a shared state under its mutex;
 * the network work and the completion run with the mutex released. The worker holds its own
 * reference to that state, so the state can outlive the object.
 */
#include "TcpUpstream.h"
#include "WorkerThread.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantry {
namespace tcp_upstream_detail {

using Clock = std::chrono::steady_clock;

// Waits for the socket until the deadline; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out again each round, so an interrupted poll does not extend the wait. The cast
    // truncates: less than a whole millisecond left counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    // An error or hang-up reported without the wanted event counts as failure.
    return r > 0 && (p.revents & events);
  }
}

// Moves exactly `length` bytes or fails; the deadline covers the whole transfer, not each piece. A
// length of zero succeeds without waiting.
bool transfer(int fd, std::uint8_t *data, std::size_t length, bool sending, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < length) {
    if (!waitFor(fd, sending ? POLLOUT : POLLIN, deadline)) return false;
    const ssize_t n = sending ? ::send(fd, data + done, length - done, MSG_NOSIGNAL) : ::recv(fd, data + done, length - done, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero from recv means the peer closed before all the bytes came.
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

}  // namespace tcp_upstream_detail

namespace tud = tcp_upstream_detail;

TcpUpstream::TcpUpstream(unsigned socketMark, std::chrono::milliseconds timeout) : state_(std::make_shared<State>()) {
  state_->mark = socketMark;
  state_->timeout = timeout;
  // The thread captures the shared state and not `this`, which may be gone while run() still
  // works.
  thread_ = std::thread([state = state_] { run(state); });
}

TcpUpstream::~TcpUpstream() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->jobs.clear();
  }
  state_->changed.notify_all();
  endWorkerThread(thread_);
}

bool TcpUpstream::ask(std::string resolver, std::uint16_t port, Bytes query, Completion completion) {
  {
    std::lock_guard lock(state_->mutex);
    // The job under way is already off the queue, so it does not count towards the bound.
    if (state_->stopping || state_->jobs.size() >= kMaxWaiting) return false;
    state_->jobs.push_back(Job{std::move(resolver), port, std::move(query), std::move(completion)});
  }
  state_->changed.notify_one();
  return true;
}

void TcpUpstream::run(const std::shared_ptr<State> &state) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
      if (state->stopping) return;
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    std::string reason;
    std::optional<Bytes> answer = exchange(*state, job, reason);
    // The lock is released here, so a completion may call ask() again; a slow one delays the jobs
    // behind it.
    job.completion(std::move(answer), std::move(reason));
  }
}

std::optional<Bytes> TcpUpstream::exchange(const State &state, const Job &job, std::string &reason) {
  sockaddr_storage address{};
  socklen_t addressLength = 0;
  auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
  auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
  if (::inet_pton(AF_INET, job.resolver.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(job.port);
    addressLength = sizeof *v4;
  } else if (::inet_pton(AF_INET6, job.resolver.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(job.port);
    addressLength = sizeof *v6;
  } else {
    reason = "not an address";
    return std::nullopt;
  }
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Marked like the UDP sockets, so the connection bypasses the tunnel.
  if (state.mark && ::setsockopt(fd, SOL_SOCKET, SO_MARK, &state.mark, sizeof state.mark) != 0) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  // One deadline for connecting, sending and both reads: of 4000 ms, a connect taking 3000 leaves
  // 1000 for the rest.
  const auto deadline = tud::Clock::now() + state.timeout;
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), addressLength) != 0 && errno != EINPROGRESS) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  int error = 0;
  socklen_t errorLength = sizeof error;
  // Writable only means the connect has ended; SO_ERROR tells whether it succeeded.
  if (!tud::waitFor(fd, POLLOUT, deadline) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 ||
      error != 0) {
    reason = error ? std::strerror(error) : "no connection in time";
    return std::nullopt;
  }
  // Two length bytes, high one first, precede the message: a 300-byte query starts with 1, 44.
  Bytes framed(2 + job.query.size());
  framed[0] = std::uint8_t(job.query.size() >> 8);
  framed[1] = std::uint8_t(job.query.size());
  std::memcpy(framed.data() + 2, job.query.data(), job.query.size());
  std::uint8_t length[2];
  if (!tud::transfer(fd, framed.data(), framed.size(), true, deadline) ||
      !tud::transfer(fd, length, 2, false, deadline)) {
    reason = "no answer in time";
    return std::nullopt;
  }
  Bytes answer((std::size_t(length[0]) << 8) | length[1]);
  if (!tud::transfer(fd, answer.data(), answer.size(), false, deadline)) {
    reason = "answer cut short";
    return std::nullopt;
  }
  if (!dnsAnswerMatchesQuery(answer, job.query)) {
    reason = "not the answer to the query";
    return std::nullopt;
  }
  return answer;
}

}  // namespace vantry
