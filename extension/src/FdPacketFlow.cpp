#include "FdPacketFlow.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vantry {

FdPacketFlow::FdPacketFlow(int fd, bool owns) : fd_(fd), owns_(owns), buffers_(new std::uint8_t[kMaxBatch * kMaxPacket]) {
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  thread_ = std::thread([this] { run(); });
}

FdPacketFlow::~FdPacketFlow() {
  close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (owns_ && fd_ >= 0) ::close(fd_);
}

void FdPacketFlow::readPackets(ReadCompletion completion) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    pending_ = std::move(completion);
  }
  requested_.notify_one();
}

void FdPacketFlow::writePacket(ByteView packet) {
  for (;;) {
    const ssize_t n = ::write(fd_, packet.data(), packet.size());
    if (n >= 0 || errno != EINTR) break;
  }
}

void FdPacketFlow::close() {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      stopping_ = true;
      pending_ = nullptr;
    }
  }
  requested_.notify_all();
  const std::uint64_t one = 1;
  if (wakeFd_ >= 0) [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
  // A completion that is running ends before close returns (unless it is the caller).
  std::lock_guard join(joinMutex_);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void FdPacketFlow::run() {
  std::vector<ByteView> packets;
  packets.reserve(kMaxBatch);
  for (;;) {
    ReadCompletion completion;
    {
      std::unique_lock lock(mutex_);
      requested_.wait(lock, [this] { return stopping_ || pending_; });
      if (stopping_) return;
      completion = std::move(pending_);
      pending_ = nullptr;
    }
    // Read what is there; wait only when nothing is (under load, no poll at all).
    packets.clear();
    for (;;) {
      bool ended = false;
      for (std::size_t i = packets.size(); i < kMaxBatch; ++i) {
        std::uint8_t *buffer = buffers_.get() + i * kMaxPacket;
        const ssize_t n = ::read(fd_, buffer, kMaxPacket);
        if (n > 0) {
          packets.emplace_back(buffer, std::size_t(n));
          continue;
        }
        if (n < 0 && errno == EINTR) {
          --i;
          continue;
        }
        // End of file or an error: the completion comes back empty.
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
      }
      if (!packets.empty() || ended) break;
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    completion(packets);
  }
}

}  // namespace vantry
