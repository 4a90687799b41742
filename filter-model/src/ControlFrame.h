// Framing of the control socket: each message is a 4-byte big-endian length
// followed by that many bytes of JSON, in both directions. A zero-length frame
// is a reply that carries no data.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vantry {

inline constexpr std::size_t kMaxControlFrame = 64u * 1024 * 1024;

std::string encodeControlFrame(const std::string &payload);
// The same frame for the app, which keeps its payloads in Qt's byte arrays.
QByteArray encodeControlFrameBytes(const QByteArray &payload);

class ControlFrameReader {
 public:
  // `skipOversized`: a frame announced past the limit is read past, not
  // kept, and told apart (takeOversized) so it can be answered; without it
  // the reader fails and the connection is useless.
  explicit ControlFrameReader(std::size_t maxFrame = kMaxControlFrame, bool skipOversized = false)
      : max_(maxFrame), skipOversized_(skipOversized) {}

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
  // After next() gave nothing: the length the next frame in order announced
  // when it was past the limit, else 0 (told once each; its bytes are
  // dropped as they come).
  std::size_t takeOversized() { return std::exchange(oversizedReady_, false) ? oversizedLength_ : 0; }
  // Whether the bytes of such a frame are still arriving.
  bool skipping() const { return skip_ > 0; }
  // Whether a whole frame is waiting to be taken.
  bool hasFrame() const;
  std::size_t buffered() const { return (largeWanted_ ? 4 + largeHave_ : 0) + buffer_.size() - consumed_; }

 private:
  std::size_t headerAt(std::size_t at) const;
  // A header past the limit at the front: fails the reader, or starts dropping that frame.
  bool oversizedAtFront();
  void startLarge();

  std::size_t max_;
  std::string buffer_;
  std::size_t consumed_ = 0;
  // A large frame at the front is collected here, its header already taken:
  // it becomes the frame without being moved.
  std::string large_;
  std::size_t largeWanted_ = 0, largeHave_ = 0;
  bool failed_ = false;
  bool skipOversized_ = false, oversizedReady_ = false;
  std::size_t skip_ = 0;  // bytes of a frame past the limit still to drop
  std::size_t oversizedLength_ = 0;
};

}  // namespace vantry
