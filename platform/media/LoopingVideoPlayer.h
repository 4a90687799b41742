// A silent video that plays over and over, handing each decoded frame to its
// owner as an image, and telling it in the back end's words when the video
// cannot be played (no media stack, a file that does not decode). Meant for
// backdrops: it has no audio output at all, so it never makes a sound, and it
// never asks to keep the display awake. Main thread only.
#pragma once

#include <QImage>
#include <QUrl>
#include <functional>
#include <memory>

namespace platform {

class LoopingVideoPlayer {
 public:
  // True when `url` (a local file or a "qrc:" resource) exists and this
  // machine has a back end that decodes MP4 with H.264.
  static bool canPlay(const QUrl &url);

  explicit LoopingVideoPlayer(std::function<void(const QImage &)> onFrame,
                              std::function<void(const QString &)> onError = nullptr);
  ~LoopingVideoPlayer();
  LoopingVideoPlayer(const LoopingVideoPlayer &) = delete;
  LoopingVideoPlayer &operator=(const LoopingVideoPlayer &) = delete;

  // Sets the video up once; later calls change nothing.
  void prepare(const QUrl &url);
  bool isPrepared() const;
  bool isPlaying() const;
  // Starts only a stopped or paused video, so a running one is not restarted.
  void play();
  void pause();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
