// A camera without hardware: its pictures are numbered frames (the number as
// sixteen black and white stripes) and its movies are real QuickTime/H.264
// files made by GStreamer (gst-launch-1.0, x264enc, qtmux), as long as the
// platform clock ran between start and stop. Tests and the QA tour use it.
#pragma once

#include "CaptureCamera.h"

#include <QSize>
#include <QStringList>

namespace platform {

class GeneratedCamera final : public CameraBackend, public std::enable_shared_from_this<GeneratedCamera> {
 public:
  struct Options {
    std::vector<CameraDeviceInfo> devices = {
        {QStringLiteral("generated-front"), QStringLiteral("Generated front camera"), CameraPosition::front},
        {QStringLiteral("generated-back"), QStringLiteral("Generated back camera"), CameraPosition::back}};
    std::optional<int> defaultIndex = 0;
    CameraAccess access = CameraAccess::authorized;
    QSize frameSize{256, 144};
    int framesPerSecond = 5;
  };

  GeneratedCamera() : GeneratedCamera(Options()) {}
  explicit GeneratedCamera(Options options) : options(std::move(options)) {}

  Options options;
  // What the next take or still does instead of succeeding.
  enum class MovieFault { none, failed, unreadable };
  MovieFault nextMovieFault = MovieFault::none;
  bool nextPhotoFails = false;
  bool sessionsStart = true;  // false: a session never reports running
  // Listed cameras that cannot be opened (busy, or not this user's).
  QStringList unopenable;
  // While set, prepare() waits for finishPreparing(), as a media layer that
  // takes its time to start.
  bool preparing = false;
  void finishPreparing();

  // What happened, for tests.
  int sessionsMade = 0;
  int moviesStarted = 0;
  int moviesFinished = 0;
  int photosTaken = 0;

  void prepare(std::function<void()> done) override;
  CameraAccess access() override { return options.access; }
  std::vector<CameraDeviceInfo> devices() override { return options.devices; }
  std::optional<CameraDeviceInfo> defaultDevice() override;
  std::unique_ptr<CameraSession> makeSession() override;

  // The picture numbered `number`, and the number read back from a picture
  // (after scaling and JPEG); -1 when it carries none.
  static QImage frameImage(int number, QSize size);
  static int frameNumberIn(const QImage &image);
  // Writes a movie of `frames` numbered frames; calls `done` with an error
  // sentence, or none, on the main thread.
  static void writeMovie(const QString &path, int frames, QSize size, int framesPerSecond,
                         std::function<void(std::optional<QString>)> done);

 private:
  std::vector<std::function<void()>> waiting_;
};

}  // namespace platform
