#include "FdPacketFlow.h"
#include "WorkerThread.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantry {
namespace {

// No thread of the flow is ever cancelled: its reads, waits and writes go
// straight to the kernel, without the C library's cancellation bookkeeping
// around each call (a good share of a lone packet's user-space work), and
// on x86-64 without even its generic call: a failure comes back as the
// error number negated, never through errno.
long kernelCall(long number, long a, long b, long c, long d = 0, long e = 0) {
#if defined(__x86_64__)
  long result;
  register long r10 asm("r10") = d;
  register long r8 asm("r8") = e;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
               : "rcx", "r11", "memory");
  return result;
#else
  const long result = ::syscall(number, a, b, c, d, e);
  return result < 0 ? -errno : result;
#endif
}
ssize_t readFd(int fd, void *buffer, std::size_t size) {
  return kernelCall(SYS_read, fd, reinterpret_cast<long>(buffer), long(size));
}
ssize_t writeFd(int fd, const void *buffer, std::size_t size) {
  return kernelCall(SYS_write, fd, reinterpret_cast<long>(buffer), long(size));
}
long waitReadable(pollfd *fds, nfds_t count) {
  return kernelCall(SYS_ppoll, reinterpret_cast<long>(fds), long(count), 0, 0, 0);
}

}  // namespace

FdPacketFlow::FdPacketFlow(int fd, bool owns) : state_(std::make_shared<State>()) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  state_->fd = fd;
  state_->owns = owns;
  state_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  state_->buffers.reset(new std::uint8_t[kMaxBatch * kMaxPacket]);
  thread_ = std::thread([state = state_] { run(state); });
}

FdPacketFlow::State::~State() {
  if (wakeFd >= 0) ::close(wakeFd);
  if (owns && fd >= 0) ::close(fd);
}

FdPacketFlow::~FdPacketFlow() { close(); }

void FdPacketFlow::readPackets(ReadCompletion completion) {
  // Once handed over, the completion may end this flow on its own thread
  // before the thread is woken: only the state, held here, is touched after.
  const std::shared_ptr<State> state = state_;
  {
    std::lock_guard lock(state->mutex);
    if (state->stopping) return;
    state->pending = std::move(completion);
  }
  state->requested.notify_one();
}

void FdPacketFlow::writePacket(ByteView packet) {
  for (;;) {
    if (writeFd(state_->fd, packet.data(), packet.size()) != -EINTR) break;
  }
}

void FdPacketFlow::close() {
  ReadCompletion dropped;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->stopping) {
      state_->stopping = true;
      dropped = std::move(state_->pending);
    }
  }
  state_->requested.notify_all();
  const std::uint64_t one = 1;
  if (state_->wakeFd >= 0) [[maybe_unused]] auto r = ::write(state_->wakeFd, &one, sizeof one);
  // A completion that is running ends before close returns (unless it is the caller).
  std::lock_guard join(joinMutex_);
  endWorkerThread(thread_);
}

void FdPacketFlow::run(const std::shared_ptr<State> &state) {
  const int fd = state->fd;
  std::vector<ByteView> packets;
  packets.reserve(kMaxBatch);
  const auto stopping = [&state] { return state->stopping.load(std::memory_order_acquire); };
  for (;;) {
    ReadCompletion completion;
    {
      std::unique_lock lock(state->mutex);
      state->requested.wait(lock, [&] { return state->stopping || state->pending; });
      if (state->stopping) return;
      completion = std::move(state->pending);
      state->pending = nullptr;
    }
    // Read what is there; wait only when nothing is (under load, no poll at
    // all). After a read of one packet that emptied the descriptor (a quiet
    // rate) the next read waits first rather than try a read bound to find
    // nothing; after more than one, more may have come meanwhile.
    bool drained = false;
    do {
      packets.clear();
      for (;;) {
        if (drained) {
          pollfd fds[2] = {{fd, POLLIN, 0}, {state->wakeFd, POLLIN, 0}};
          if (const long r = waitReadable(fds, 2); r < 0 && r != -EINTR) break;
          if (stopping()) return;
        }
        bool ended = false;
        drained = true;
        for (std::size_t i = packets.size(); i < kMaxBatch; ++i) {
          std::uint8_t *buffer = state->buffers.get() + i * kMaxPacket;
          const ssize_t n = readFd(fd, buffer, kMaxPacket);
          if (n > 0) {
            packets.emplace_back(buffer, std::size_t(n));
            continue;
          }
          const int error = n < 0 ? int(-n) : 0;
          if (error == EINTR) {
            --i;
            continue;
          }
          // End of file or an error: the completion comes back empty.
          ended = n == 0 || (error != EAGAIN && error != EWOULDBLOCK);
          break;
        }
        if (packets.size() > 1) drained = false;
        if (!packets.empty() || ended) break;
      }
      if (stopping()) return;
    } while (completion(packets));
  }
}

}  // namespace vantry
