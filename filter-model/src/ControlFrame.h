// Framing of the control socket: each message is a 4-byte big-endian length
// followed by that many bytes of JSON, in both directions. A zero-length frame
// is a reply that carries no data.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantry {

inline constexpr std::size_t kMaxControlFrame = 64u * 1024 * 1024;

std::string encodeControlFrame(const std::string &payload);
// The same frame for the app, which keeps its payloads in Qt's byte arrays.
QByteArray encodeControlFrameBytes(const QByteArray &payload);

class ControlFrameReader {
 public:
  explicit ControlFrameReader(std::size_t maxFrame = kMaxControlFrame) : max_(maxFrame) {}

  // Adds received bytes; false once a frame announced more than the limit
  // (the connection is then useless and gets closed).
  bool append(const char *data, std::size_t length);
  // The next complete frame, if one has arrived.
  std::optional<std::string> next();
  bool failed() const { return failed_; }
  // Whether a whole frame is waiting to be taken.
  bool hasFrame() const;
  std::size_t buffered() const { return buffer_.size() - consumed_; }

 private:
  std::size_t max_;
  std::string buffer_;
  std::size_t consumed_ = 0;
  bool failed_ = false;
};

}  // namespace vantry
