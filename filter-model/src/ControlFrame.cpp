#include "ControlFrame.h"

namespace vantry {

namespace {
template <class Bytes>
Bytes framed(const Bytes &payload) {
  Bytes out;
  out.reserve(payload.size() + 4);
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

bool ControlFrameReader::append(const char *data, std::size_t length) {
  if (failed_) return false;
  if (consumed_ > 0 && consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  buffer_.append(data, length);
  if (buffered() >= 4) {
    const auto *p = reinterpret_cast<const unsigned char *>(buffer_.data() + consumed_);
    const std::size_t n = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
    if (n > max_) failed_ = true;
    // A large frame well under way: room for all of it at once, not copied
    // again and again while the buffer grows.
    else if (buffered() >= (std::size_t(1) << 20) && buffer_.capacity() < consumed_ + 4 + n)
      buffer_.reserve(consumed_ + 4 + n);
  }
  return !failed_;
}

bool ControlFrameReader::hasFrame() const {
  if (failed_ || buffered() < 4) return false;
  const auto *p = reinterpret_cast<const unsigned char *>(buffer_.data() + consumed_);
  const std::size_t n = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
  return n <= max_ && buffered() >= 4 + n;
}

std::optional<std::string> ControlFrameReader::next() {
  if (failed_ || buffered() < 4) return std::nullopt;
  const auto *p = reinterpret_cast<const unsigned char *>(buffer_.data() + consumed_);
  const std::size_t n = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
  if (n > max_) {
    failed_ = true;
    return std::nullopt;
  }
  if (buffered() < 4 + n) return std::nullopt;
  if (consumed_ == 0 && buffer_.size() == 4 + n && n >= (std::size_t(1) << 20)) {
    // The buffer holds this one large frame: it becomes the frame.
    std::string frame = std::move(buffer_);
    buffer_ = std::string();
    frame.erase(0, 4);
    return frame;
  }
  std::string frame = buffer_.substr(consumed_ + 4, n);
  consumed_ += 4 + n;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  } else if (consumed_ > 1 << 20) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  // The next frame's length may already be here and over the limit.
  if (buffered() >= 4) {
    const auto *q = reinterpret_cast<const unsigned char *>(buffer_.data() + consumed_);
    const std::size_t m = (std::size_t(q[0]) << 24) | (std::size_t(q[1]) << 16) | (std::size_t(q[2]) << 8) | q[3];
    if (m > max_) failed_ = true;
  }
  return frame;
}

}  // namespace vantry
