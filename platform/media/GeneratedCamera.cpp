/*
 * Simulates a camera: a session draws numbered pictures for its preview and stills, and pipes them
 * to a GStreamer process for movies. Starting a take only notes the path and the clock; the whole
 * movie is made at the stop, its length taken from the time between. Sessions share ownership of
 * the camera object, reading its options and one-shot fault switches and raising its counters.
 * Most results arrive later through the event loop, so callers need one running.
 */
#include "GeneratedCamera.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include "platform/core/Date.h"

namespace platform {
namespace generated_camera_detail {

// Drawing and reading must agree on this width: sixteen bits carry the numbers 0 to 65535, and
// higher bits are lost.
constexpr int kBits = 16;

class Session final : public CameraSession {
 public:
  explicit Session(std::shared_ptr<GeneratedCamera> owner) : owner_(std::move(owner)) {}

  // A failed call leaves the previously chosen device in place.
  bool setDevice(const CameraDeviceInfo &device) override {
    if (owner_->unopenable.contains(device.uniqueId)) return false;
    for (const CameraDeviceInfo &d : owner_->options.devices)
      if (d.uniqueId == device.uniqueId) {
        device_ = d;
        return true;
      }
    return false;
  }
  std::optional<CameraDeviceInfo> device() const override { return device_; }
  void setMirrored(bool mirrored) override { mirrored_ = mirrored; }

  void start(std::function<void(bool)> done) override {
    // Here `done` is dropped without being called, so a caller waiting for it needs its own
    // timeout.
    if (!owner_->sessionsStart) return;
    QTimer::singleShot(0, &context_, [this, done = std::move(done)] {
      running_ = true;
      // The preview gets its one picture per start before `done` hears of success.
      if (preview_) preview_(picture(0));
      done(true);
    });
  }
  void stop() override { running_ = false; }
  bool isRunning() const override { return running_; }

  void startRecording(const QString &path, std::function<void(const Finish &)> finished) override {
    ++owner_->moviesStarted;
    path_ = path;
    startedAt_ = Clock::now();
    finished_ = std::move(finished);
  }

  void stopRecording() override {
    // `finished_` doubles as the mark of a take under way, so a second stop does nothing.
    if (!finished_) return;
    auto finished = std::exchange(finished_, nullptr);
    // A clock set back during the take counts as zero seconds, not a negative length.
    const double seconds = qMax(0.0, Clock::now().timeIntervalSince(startedAt_));
    const int fps = owner_->options.framesPerSecond;
    // Reading the fault also resets it, so it strikes one take only.
    const GeneratedCamera::MovieFault fault = std::exchange(owner_->nextMovieFault, GeneratedCamera::MovieFault::none);
    // The encoder is not bound to `context_` and may finish after the session is gone, so the
    // report holds copies and never touches `this`.
    std::shared_ptr<GeneratedCamera> owner = owner_;
    const QString path = path_;
    auto report = [owner, path, finished](std::optional<QString> error) {
      ++owner->moviesFinished;
      finished(Finish{path, error, !error});
    };
    if (fault == GeneratedCamera::MovieFault::failed) {
      QTimer::singleShot(0, &context_, [report] { report(QStringLiteral("The camera stopped delivering frames.")); });
      return;
    }
    // This take reports success over a file of 4096 equal bytes, so the trouble shows only when
    // someone opens the movie.
    if (fault == GeneratedCamera::MovieFault::unreadable) {
      QFile f(path);
      if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(4096, '\x5a'));
      QTimer::singleShot(0, &context_, [report] { report(std::nullopt); });
      return;
    }
    // Rounds to the nearest frame and writes at least one: 2.5 seconds at 5 frames a second give
    // int(12.5 + 0.5) = 13.
    GeneratedCamera::writeMovie(path, qMax(1, int(seconds * fps + 0.5)), owner_->options.frameSize, fps, report);
  }

  void capturePhoto(std::function<void(std::optional<QByteArray>)> done) override {
    // The failure is used up by this still, which counts in `photosTaken` all the same.
    const bool fails = std::exchange(owner_->nextPhotoFails, false);
    ++owner_->photosTaken;
    QByteArray bytes;
    if (!fails) {
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      // A full-size still, larger than any frame sent for grading.
      QImageWriter(&buffer, "jpeg").write(picture(7).scaled(owner_->options.frameSize * 5));
    }
    QTimer::singleShot(0, &context_, [done = std::move(done), bytes, fails] {
      done(fails ? std::nullopt : std::optional(bytes));
    });
  }

  void setPreviewHandler(std::function<void(const QImage &)> handler) override {
    preview_ = std::move(handler);
  }

 private:
  QImage picture(int number) const {
    const QImage image = GeneratedCamera::frameImage(number, owner_->options.frameSize);
    // Mirroring reverses the stripes too: picture 7, with its three rightmost stripes white, reads
    // back as 57344.
    return mirrored_ ? image.mirrored(true, false) : image;
  }

  std::shared_ptr<GeneratedCamera> owner_;
  QObject context_;  // drops pending callbacks with the session
  std::optional<CameraDeviceInfo> device_;
  bool mirrored_ = false;
  bool running_ = false;
  QString path_;
  Date startedAt_;
  std::function<void(const Finish &)> finished_;
  std::function<void(const QImage &)> preview_;
};

}  // namespace generated_camera_detail

// When nothing is being prepared, `done` runs before this call returns.
void GeneratedCamera::prepare(std::function<void()> done) {
  if (!preparing) {
    done();
    return;
  }
  waiting_.push_back(std::move(done));
}

void GeneratedCamera::finishPreparing() {
  preparing = false;
  // The list is emptied before the callbacks run, so one that calls prepare() again cannot disturb
  // the loop.
  for (auto &done : std::exchange(waiting_, {})) done();
}

std::optional<CameraDeviceInfo> GeneratedCamera::defaultDevice() {
  // With an empty device list even index 0 is out of range, and there is no default.
  if (!options.defaultIndex || *options.defaultIndex >= int(options.devices.size())) return std::nullopt;
  return options.devices[size_t(*options.defaultIndex)];
}

std::unique_ptr<CameraSession> GeneratedCamera::makeSession() {
  ++sessionsMade;
  // shared_from_this() needs the camera to be held by a shared_ptr already; otherwise it throws.
  return std::make_unique<generated_camera_detail::Session>(shared_from_this());
}

QImage GeneratedCamera::frameImage(int number, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  // A soft gradient whose hue turns with the frames, the stripes in a band on top.
  QPainter p(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  // Hues move 12 degrees a frame and repeat after 30 frames, so only the stripes tell frame 0 from
  // frame 30.
  gradient.setColorAt(0, QColor::fromHsv((number * 12) % 360, 70, 150));
  gradient.setColorAt(1, QColor::fromHsv((number * 12 + 120) % 360, 90, 70));
  p.fillRect(image.rect(), gradient);
  const int barWidth = size.width() / generated_camera_detail::kBits;
  for (int b = 0; b < generated_camera_detail::kBits; ++b) {
    // The highest bit is leftmost: number 5 turns stripes 13 and 15 white.
    const bool on = (number >> (generated_camera_detail::kBits - 1 - b)) & 1;
    p.fillRect(b * barWidth, 0, barWidth, size.height() / 4, on ? Qt::white : Qt::black);
  }
  return image;
}

int GeneratedCamera::frameNumberIn(const QImage &image) {
  if (image.isNull()) return -1;
  int number = 0;
  const double barWidth = double(image.width()) / generated_camera_detail::kBits;
  for (int b = 0; b < generated_camera_detail::kBits; ++b) {
    // Samples the middle of each stripe, halfway down the quarter-height band, farthest from edges
    // blurred by scaling or JPEG.
    const int gray = qGray(image.pixel(int((b + 0.5) * barWidth), image.height() / 8));
    // The gradient's grays stay within about 45 to 150, inside this rejected range; brighter or
    // darker gradient colours could pass for stripes.
    if (gray > 40 && gray < 215) return -1;  // no stripe here
    number = (number << 1) | (gray >= 215 ? 1 : 0);
  }
  return number;
}

void GeneratedCamera::writeMovie(const QString &path, int frames, QSize size, int framesPerSecond,
                                 std::function<void(std::optional<QString>)> done) {
  auto *process = new QProcess;
  process->setProgram(QStringLiteral("gst-launch-1.0"));
  // `bgrx` matches the memory order of Format_RGB32 on little-endian machines; the two must change
  // together.
  process->setArguments(
      {QStringLiteral("-q"), QStringLiteral("fdsrc"), QStringLiteral("fd=0"), QStringLiteral("!"),
       QStringLiteral("rawvideoparse"), QStringLiteral("width=%1").arg(size.width()),
       QStringLiteral("height=%1").arg(size.height()), QStringLiteral("format=bgrx"),
       QStringLiteral("framerate=%1/1").arg(framesPerSecond), QStringLiteral("!"), QStringLiteral("videoconvert"),
       QStringLiteral("!"), QStringLiteral("x264enc"), QStringLiteral("speed-preset=ultrafast"),
       QStringLiteral("key-int-max=%1").arg(framesPerSecond * 2), QStringLiteral("!"), QStringLiteral("qtmux"),
       QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QObject::connect(process, &QProcess::finished, process, [process, done, path](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    // A normal exit that leaves an empty file still counts as a failure.
    const bool ok = status == QProcess::NormalExit && code == 0 && QFile(path).size() > 0;
    done(ok ? std::nullopt : std::optional(QStringLiteral("GStreamer could not write the movie.")));
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError e) {
    // Other errors, such as a crash, also lead to `finished`, which reports them; handling them
    // here would call `done` twice.
    if (e != QProcess::FailedToStart) return;
    process->deleteLater();
    done(QStringLiteral("gst-launch-1.0 is not installed."));
  });
  // An encoder still at work when the application quits ends with it: left
  // alone it outlives the process, and GStreamer writes its plugin registry
  // into a home that may be gone by then (a test's temporary one).
  if (QCoreApplication *app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, process, [process] {
      // Disconnecting first keeps the kill from reaching the handlers, so `done` is not called
      // during quitting.
      process->disconnect();
      process->kill();
      process->waitForFinished(2000);
    });
  process->start();
  // Frames go in as they are drawn; the pipe takes what the encoder can.
  auto next = std::make_shared<int>(0);
  auto feed = [process, next, frames, size] {
    // Caps the memory held: at 256x144 a frame is 147456 bytes, so filling an empty buffer pauses
    // after 29 frames until `bytesWritten` resumes it.
    while (*next < frames && process->bytesToWrite() < 4 * 1024 * 1024) {
      const QImage image = frameImage((*next)++, size);
      process->write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    }
    // End of input is what lets the pipeline complete the file and exit; without it `finished`
    // would not come.
    if (*next >= frames && process->bytesToWrite() == 0) process->closeWriteChannel();
  };
  QObject::connect(process, &QProcess::bytesWritten, process, feed);
  QObject::connect(process, &QProcess::started, process, feed);
}

}  // namespace platform
