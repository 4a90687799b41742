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
  // A large frame under way (a megabyte of it here) is read straight into
  // its own buffer: where the rest of it goes and how much fits, or nullptr.
  // commit() counts the bytes written there.
  char *directSpace(std::size_t &room);
  void commit(std::size_t length);
  // The next complete frame, if one has arrived.
  std::optional<std::string> next();
  bool failed() const { return failed_; }
  // Whether a whole frame is waiting to be taken.
  bool hasFrame() const;
  std::size_t buffered() const { return (largeWanted_ ? 4 + largeHave_ : 0) + buffer_.size() - consumed_; }

 private:
  std::size_t headerAt(std::size_t at) const;
  void startLarge();

  std::size_t max_;
  std::string buffer_;
  std::size_t consumed_ = 0;
  // A large frame at the front is collected here, its header already taken:
  // it becomes the frame without being moved.
  std::string large_;
  std::size_t largeWanted_ = 0, largeHave_ = 0;
  bool failed_ = false;
};

}  // namespace vantry
