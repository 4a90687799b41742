/*
 * Builds length-prefixed frames and cuts a received byte stream back into them. Frames collect in
 * one buffer whose front is the offset consumed_; one of a megabyte or more can move to a buffer
 * of its own, filled by append() or by directSpace() and commit(). While a large or skipped frame
 * is unfinished the shared buffer is empty, so arriving bytes keep their order. After handing out
 * a frame, next() checks the header behind it, which may fail the reader for good.
 */
#include "ControlFrame.h"

#include "platform/core/HugePages.h"

#include <algorithm>

namespace vantry {

namespace {
template <class Bytes>
Bytes framed(const Bytes &payload) {
  Bytes out;
  out.reserve(payload.size() + 4);
  // The length leaves out these four bytes: a payload of 300 gives 0, 0, 1, 44.
  const auto n = std::uint32_t(payload.size());
  out.push_back(char(n >> 24));
  out.push_back(char(n >> 16));
  out.push_back(char(n >> 8));
  out.push_back(char(n));
  out += payload;
  return out;
}
}  // namespace

std::string encodeControlFrame(const std::string &payload) { return framed(payload); }

QByteArray encodeControlFrameBytes(const QByteArray &payload) { return framed(payload); }

namespace {
constexpr std::size_t kLargeFrame = std::size_t(1) << 20;
// A large frame's buffer is reserved whole but filled as its bytes arrive, a
// few megabytes ahead at most: a peer that announces 64 MB and sends one
// costs the daemon about what it sent, not what it announced.
constexpr std::size_t kLargeStep = std::size_t(4) << 20;
}  // namespace

// The caller makes sure that four bytes are there.
std::size_t ControlFrameReader::headerAt(std::size_t at) const {
  const auto *p = reinterpret_cast<const unsigned char *>(buffer_.data() + at);
  return (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
}

bool ControlFrameReader::oversizedAtFront() {
  if (largeWanted_ || skip_ || oversizedReady_ || buffer_.size() - consumed_ < 4 || headerAt(consumed_) <= max_)
    return false;
  if (!skipOversized_) {
    failed_ = true;
    return true;
  }
  // With a limit of 100, a header announcing 150 and 60 payload bytes here, 60 are passed over now
  // and append() drops the other 90.
  skip_ = oversizedLength_ = headerAt(consumed_);
  consumed_ += 4;
  const std::size_t here = std::min(skip_, buffer_.size() - consumed_);
  consumed_ += here;
  skip_ -= here;
  oversizedReady_ = true;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return true;
}

// Once a megabyte of a large frame at the front is here (a header alone
// reserves nothing), the frame gets its own buffer.
void ControlFrameReader::startLarge() {
  if (failed_ || largeWanted_ || buffer_.size() - consumed_ < kLargeFrame) return;
  const std::size_t n = headerAt(consumed_);
  if (n > max_) return;  // (next() tells it)
  if (n < kLargeFrame) return;
  // The header counts towards the megabyte: a 3 MiB frame with exactly 1 MiB buffered starts with
  // 1048572 bytes.
  const std::size_t here = std::min(n, buffer_.size() - consumed_ - 4);
  large_.reserve(n);
  platform::adviseHugePages(large_.data(), n);
  large_.assign(buffer_.data() + consumed_ + 4, here);
  largeWanted_ = n;
  largeHave_ = here;
  consumed_ += 4 + here;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
}

bool ControlFrameReader::append(const char *data, std::size_t length) {
  if (failed_) return false;
  if (skip_) {
    const std::size_t drop = std::min(length, skip_);
    skip_ -= drop;
    data += drop;
    length -= drop;
  }
  if (largeWanted_ > largeHave_) {
    const std::size_t take = std::min(length, largeWanted_ - largeHave_);
    // Within the reserved capacity: the buffer never moves.
    if (large_.size() < largeHave_ + take) large_.resize(largeHave_ + take);
    std::copy_n(data, take, large_.data() + largeHave_);
    largeHave_ += take;
    data += take;
    length -= take;
  }
  if (length == 0) return true;
  if (consumed_ > 0 && consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  buffer_.append(data, length);
  // Behind a large frame not yet taken, the header is left for next() to judge, so that the
  // finished frame still comes out.
  if (!skipOversized_ && !largeWanted_ && buffer_.size() - consumed_ >= 4 && headerAt(consumed_) > max_) failed_ = true;
  startLarge();
  return !failed_;
}

char *ControlFrameReader::directSpace(std::size_t &room) {
  room = 0;
  if (failed_ || skip_ || largeHave_ >= largeWanted_) return nullptr;
  const std::size_t ahead = std::min(largeWanted_ - largeHave_, kLargeStep);
  // With 1 MiB of a 10 MiB frame here, the size grows to 5 MiB; asking again without a commit()
  // gives the same space.
  if (large_.size() < largeHave_ + ahead) large_.resize(largeHave_ + ahead);
  room = large_.size() - largeHave_;
  return large_.data() + largeHave_;
}

void ControlFrameReader::commit(std::size_t length) { largeHave_ += std::min(length, large_.size() - largeHave_); }

bool ControlFrameReader::hasFrame() const {
  if (failed_) return false;
  if (oversizedReady_) return true;
  if (largeWanted_) return largeHave_ == largeWanted_;
  if (skip_ || buffer_.size() - consumed_ < 4) return false;
  const std::size_t n = headerAt(consumed_);
  // True although next() will return nothing: that call raises the notice takeOversized()
  // collects.
  if (n > max_) return skipOversized_;
  return buffer_.size() - consumed_ >= 4 + n;
}

std::optional<std::string> ControlFrameReader::next() {
  if (failed_) return std::nullopt;
  if (largeWanted_) {
    if (largeHave_ < largeWanted_) return std::nullopt;
    std::string frame = std::move(large_);
    large_ = std::string();
    largeWanted_ = largeHave_ = 0;
    if (!skipOversized_ && buffer_.size() - consumed_ >= 4 && headerAt(consumed_) > max_) failed_ = true;
    startLarge();
    return frame;
  }
  // Later frames stay back until the notice is taken and the oversized bytes are dropped.
  if (oversizedReady_ || skip_ || oversizedAtFront()) return std::nullopt;
  if (buffer_.size() - consumed_ < 4) return std::nullopt;
  const std::size_t n = headerAt(consumed_);
  if (buffer_.size() - consumed_ < 4 + n) return std::nullopt;
  std::string frame = buffer_.substr(consumed_ + 4, n);
  consumed_ += 4 + n;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  } else if (consumed_ > kLargeFrame) {
    // Erasing shifts the remaining bytes, so it waits for over a megabyte of taken frames.
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  // The next frame's length may already be here and over the limit.
  if (!skipOversized_ && buffer_.size() - consumed_ >= 4 && headerAt(consumed_) > max_) failed_ = true;
  startLarge();
  return frame;
}

}  // namespace vantry
