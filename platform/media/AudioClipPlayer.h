// One local sound file played once through the default audio output. The end
// notice (the clip ran out, or the file could not be played) comes from the
// media back end and may arrive on any thread; owners hop to their own.
#pragma once

#include <QUrl>

#include <functional>
#include <memory>

namespace platform {

class AudioClipPlayer {
 public:
  // `finished(successfully)`: false when the file is not playable audio.
  AudioClipPlayer(const QUrl &file, std::function<void(bool successfully)> finished);
  ~AudioClipPlayer();
  AudioClipPlayer(const AudioClipPlayer &) = delete;
  AudioClipPlayer &operator=(const AudioClipPlayer &) = delete;

  void play();
  // Stops and rewinds; the player can be started again.
  void stop();
  bool isPlaying() const;
  // Seconds from the start of the clip.
  double currentTime() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
