// Single frames out of a movie file, each found by seeking the decoder to its
// time: a few stills from a long movie never decode the whole of it.
// Called on the main thread; the decoding runs on the reader's own thread.
#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace platform {

class SerialQueue;

class MovieFrameReader {
 public:
  MovieFrameReader();
  ~MovieFrameReader();
  MovieFrameReader(const MovieFrameReader &) = delete;
  MovieFrameReader &operator=(const MovieFrameReader &) = delete;

  // Loads the movie; the loader's sentence when it cannot be read.
  QCoro::Task<std::optional<QString>> open(QUrl file);
  // Seconds, when the movie states a finite, positive length.
  std::optional<double> durationSeconds() const;
  // The frame shown at `seconds` (upright); a null image when none arrives in time.
  QCoro::Task<QImage> frameAt(double seconds, std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  std::unique_ptr<SerialQueue> queue_;  // declared last: its thread stops before d_ goes
};

}  // namespace platform
