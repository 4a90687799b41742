// The system's half of the media layer: QtMultimedia, GStreamer and the sound
// server, in the media plugin (libvantry_media.so) that the layer opens the
// first time a sound, a video, a take or a movie's frames are asked for. The
// layer's classes keep their own logic and hand these the system's work.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace platform::media {

// One file played once through the default output.
class Clip {
 public:
  virtual ~Clip() = default;
  virtual void play() = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
  virtual double seconds() const = 0;
};

// A silent video played over and over, each decoded frame handed on, and the
// back end's words when it cannot play it.
class VideoLoop {
 public:
  virtual ~VideoLoop() = default;
  // A local file.
  virtual void setSource(const QUrl &file) = 0;
  virtual bool isPlaying() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
};

// A movie's frames by seeking; used from one worker thread at a time.
class MovieDecoder {
 public:
  virtual ~MovieDecoder() = default;
  // The loader's sentence when it cannot be read.
  virtual std::optional<QString> open(const QString &path) = 0;
  virtual std::optional<double> duration() const = 0;
  virtual QImage frameAt(double seconds, std::chrono::milliseconds timeout) = 0;
};

// An open microphone delivering 16-bit mono samples at 44.1 kHz; closed (later,
// never from inside its own notice) when destroyed.
class Microphone {
 public:
  virtual ~Microphone() = default;
  // Null when the input did not start.
  virtual QIODevice *samples() = 0;
};

// A take's AAC encoder into an MPEG-4 file, fed 16-bit mono samples at
// 44.1 kHz; close() may block, so it runs off the main thread.
class Encoder {
 public:
  virtual ~Encoder() = default;
  // Empty when the file is open; otherwise why not.
  virtual QString open(const QString &path) = 0;
  virtual void append(const QByteArray &pcm) = 0;
  // Ends the stream and waits for the file; the error, empty when whole.
  virtual QString close() = 0;
};

// 16-bit PCM played through the default output; stops when destroyed.
class PcmPlayback {
 public:
  virtual ~PcmPlayback() = default;
};

class Stack {
 public:
  virtual ~Stack() = default;
  virtual bool hasAudioInput() = 0;
  virtual bool hasAudioOutput() = 0;
  virtual std::unique_ptr<Clip> clip(const QUrl &file, std::function<void(bool successfully)> finished) = 0;
  virtual bool decodesMp4H264() = 0;
  virtual std::unique_ptr<VideoLoop> videoLoop(std::function<void(const QImage &)> onFrame,
                                               std::function<void(const QString &)> onError) = 0;
  virtual std::unique_ptr<MovieDecoder> movieDecoder() = 0;
  // The preferred input by id, else the default one; null when there is none.
  // `failed` hears when the input stops with an error.
  virtual std::unique_ptr<Microphone> microphone(const std::optional<QByteArray> &preferred, int bufferBytes,
                                                 std::function<void()> failed) = 0;
  // The loudest of 16-bit samples, between 0 and 1.
  virtual float peak(const QByteArray &pcm) = 0;
  // Whether takes can be AAC; offers GStreamer's AAC encoder to Qt first.
  virtual bool encodesAac() = 0;
  virtual std::unique_ptr<Encoder> encoder() = 0;
  // Starts Qt's media layer on the main thread before a decode on a worker.
  virtual void startDecoding() = 0;
  // The loudest sample of an audio file in dB, decoded on the calling thread.
  virtual std::optional<float> filePeakDecibels(const QString &path) = 0;
  virtual std::unique_ptr<PcmPlayback> play(QByteArray pcm, int rate, int channels,
                                            std::function<void(bool failed)> ended) = 0;
};

// The plugin's stack, opened on first use; null when the plugin is missing
// (the log says why), and the layer then behaves as on a machine without sound.
Stack *stack();

}  // namespace platform::media
