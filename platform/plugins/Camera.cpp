// The camera plugin, the QtMultimedia camera: QCamera, QMediaCaptureSession,
// QMediaRecorder (QuickTime with H.264 through GStreamer's qtmux and x264enc),
// QImageCapture and a QVideoSink for the preview. Opened the first time the
// recorder asks for a camera (CameraBackend::current).
#include "platform/media/CaptureCamera.h"
#include "platform/media/VideoFrameImage.h"

#include <QBuffer>
#include <QCamera>
#include <QFileInfo>
#include <QImageCapture>
#include <QImageWriter>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <gst/gst.h>
#include <unistd.h>

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/SerialQueue.h"

namespace platform {
namespace system_camera_detail {

// Positions other than back and front, including one the system does not know, come out as
// unspecified.
CameraPosition positionOf(const QCameraDevice &d) {
  switch (d.position()) {
    case QCameraDevice::BackFace: return CameraPosition::back;
    case QCameraDevice::FrontFace: return CameraPosition::front;
    default: return CameraPosition::unspecified;
  }
}

// The raw device id travels as text in `uniqueId`. `Session::setDevice` finds the camera again by
// making the same conversion, so the two must stay alike.
CameraDeviceInfo infoOf(const QCameraDevice &d) {
  return {QString::fromUtf8(d.id()), d.description(), positionOf(d)};
}

// The V4L2 node behind a device id ("/dev/video0" with the GStreamer back end).
QString nodeOf(const QCameraDevice &d) {
  const QString id = QString::fromUtf8(d.id());
  // Empty means the id is not a device path. Both callers then skip their permission check and
  // treat the camera as usable.
  return id.startsWith(QLatin1String("/dev/")) ? id : QString();
}

// One camera with its recorder, still capture and preview sink, joined by a capture session.
// Callers' handlers sit in `onStarted_`, `onFinished_` and `onPhoto_`; each is swapped out for
// null before it is called, so it runs at most once per request even when two signals report the
// same outcome.
class Session final : public CameraSession {
 public:
  Session() {
    capture_.setCamera(&camera_);
    capture_.setRecorder(&recorder_);
    capture_.setImageCapture(&stills_);
    capture_.setVideoSink(&sink_);
    QMediaFormat format(QMediaFormat::QuickTime);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    recorder_.setMediaFormat(format);
    recorder_.setQuality(QMediaRecorder::NormalQuality);
    QObject::connect(&camera_, &QCamera::activeChanged, &camera_, [this](bool active) {
      // Activity matters here only while a start is pending; later changes are ignored.
      if (active && starting_) finishStart(true);
    });
    QObject::connect(&camera_, &QCamera::errorOccurred, &camera_, [this](QCamera::Error, const QString &m) {
      logWarning(QStringLiteral("Camera: ") + m);
      // An error ends a pending start as failed. Once the camera runs, an error is only logged.
      if (starting_) finishStart(false);
    });
    // The message is only kept here; the change to the stopped state delivers it.
    QObject::connect(&recorder_, &QMediaRecorder::errorOccurred, &recorder_,
                     [this](QMediaRecorder::Error, const QString &m) { recordError_ = m; });
    QObject::connect(&recorder_, &QMediaRecorder::recorderStateChanged, &recorder_,
                     [this](QMediaRecorder::RecorderState state) {
                       // The end of a recording is reported from the recorder's stop, not from
                       // `stopRecording()`, so a recorder that stops by itself reports too.
                       if (state != QMediaRecorder::StoppedState || !onFinished_) return;
                       Finish f;
                       f.path = recorder_.actualLocation().toLocalFile();
                       // The recorder may not name a local file, in which case the path asked for
                       // is used.
                       if (f.path.isEmpty()) f.path = requestedPath_;
                       f.error = recordError_;
                       // Complete needs both a non-empty file and no error: a 0-byte file without
                       // an error is incomplete, and so is a large one with an error.
                       f.fileComplete = QFileInfo(f.path).size() > 0 && !recordError_;
                       auto done = std::exchange(onFinished_, nullptr);
                       done(f);
                     });
    QObject::connect(&stills_, &QImageCapture::imageCaptured, &stills_, [this](int, const QImage &image) {
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "jpeg");
      writer.setQuality(92);
      // Stills are flipped here, by the mirror setting at the time the picture arrives rather than
      // when it was asked for.
      const bool ok = writer.write(mirrored_ ? image.mirrored(true, false) : image);
      if (auto done = std::exchange(onPhoto_, nullptr)) done(ok ? std::optional(bytes) : std::nullopt);
    });
    QObject::connect(&stills_, &QImageCapture::errorOccurred, &stills_,
                     [this](int, QImageCapture::Error, const QString &m) {
                       logWarning(QStringLiteral("Camera still: ") + m);
                       if (auto done = std::exchange(onPhoto_, nullptr)) done(std::nullopt);
                     });
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame &frame) {
      if (!preview_ || !frame.isValid()) return;
      // Only the newest frame is kept. If a conversion is running, its completion picks this frame
      // up, so no second one is started.
      nextFrame_ = frame;
      if (!converting_) convertNext();
    });
  }

  // Succeeds only for a camera that is still connected and, where its id is a device path, can be
  // opened for reading and writing. On false the previous camera and `device_` stay as they were.
  bool setDevice(const CameraDeviceInfo &device) override {
    for (const QCameraDevice &d : QMediaDevices::videoInputs()) {
      if (QString::fromUtf8(d.id()) != device.uniqueId) continue;
      const QString node = nodeOf(d);
      if (!node.isEmpty() && ::access(node.toLocal8Bit().constData(), R_OK | W_OK) != 0) return false;
      camera_.setCameraDevice(d);
      device_ = device;
      return true;
    }
    return false;
  }
  std::optional<CameraDeviceInfo> device() const override { return device_; }
  void setMirrored(bool mirrored) override { mirrored_ = mirrored; }

  void start(std::function<void(bool)> done) override {
    // The handler and flag are set before the camera starts, because the active signal may arrive
    // during `start()` itself.
    onStarted_ = std::move(done);
    starting_ = true;
    camera_.start();
    // A camera that is already active sends no change signal, so success is reported here. If the
    // signal did come first, the handler is already gone and this call does nothing more.
    if (camera_.isActive()) finishStart(true);
  }
  void stop() override {
    // A start still pending is dropped without an answer: its handler is cleared before the camera
    // stops.
    starting_ = false;
    onStarted_ = nullptr;
    camera_.stop();
  }
  bool isRunning() const override { return camera_.isActive(); }

  void startRecording(const QString &path, std::function<void(const Finish &)> finished) override {
    requestedPath_ = path;
    // An error left from an earlier recording would otherwise mark this one as incomplete.
    recordError_.reset();
    onFinished_ = std::move(finished);
    recorder_.setOutputLocation(QUrl::fromLocalFile(path));
    recorder_.record();
  }
  void stopRecording() override { recorder_.stop(); }
  void capturePhoto(std::function<void(std::optional<QByteArray>)> done) override {
    onPhoto_ = std::move(done);
    // A negative id means the capture was refused. The error signal may have answered already, so
    // the handler is taken only if it is still there.
    if (stills_.capture() < 0) {
      if (auto f = std::exchange(onPhoto_, nullptr)) f(std::nullopt);
    }
  }
  void setPreviewHandler(std::function<void(const QImage &)> handler) override { preview_ = std::move(handler); }
  void setPreviewFill(std::function<QSize()> pixels) override { fill_ = std::move(pixels); }

 private:
  // One picture converted at a time, off the main thread; frames arriving
  // meanwhile replace each other, so a slow conversion drops frames instead
  // of falling behind.
  void convertNext() {
    // Taking the frame empties the slot. If frames 2, 3 and 4 arrive while 1 is converted, the
    // next round takes 4, and the round after finds an invalid frame and ends the chain.
    const QVideoFrame frame = std::exchange(nextFrame_, QVideoFrame());
    converting_ = frame.isValid();
    if (!converting_) return;
    // The size is asked for again for each picture, so a resized view takes effect with the next
    // conversion. Without a provider the size is empty and the picture keeps the frame's own size.
    const QSize fill = fill_ ? fill_() : QSize();
    std::weak_ptr<int> alive = alive_;
    // The frame, size and mirror setting are copied in, so the worker reads no session members.
    previewQueue_.async([this, frame, fill, mirrored = mirrored_, alive] {
      QImage image = previewImage(frame, mirrored, fill);
      onMain([this, image = std::move(image), alive] {
        // The session may have gone while this call waited in the main loop; `this` must not be
        // touched before the check.
        if (alive.expired()) return;
        if (preview_) preview_(image);
        convertNext();
      });
    });
  }

  void finishStart(bool running) {
    // Cleared before the handler runs, so a handler that starts the camera again does not have its
    // new flag overwritten.
    starting_ = false;
    if (auto done = std::exchange(onStarted_, nullptr)) done(running);
  }

  QCamera camera_;
  QMediaCaptureSession capture_;
  QMediaRecorder recorder_;
  QImageCapture stills_;
  QVideoSink sink_;
  std::optional<CameraDeviceInfo> device_;
  bool mirrored_ = false;
  bool starting_ = false;
  QString requestedPath_;
  // Empty as long as the current recording has met no error.
  std::optional<QString> recordError_;
  std::function<void(bool)> onStarted_;
  std::function<void(const Finish &)> onFinished_;
  std::function<void(std::optional<QByteArray>)> onPhoto_;
  std::function<void(const QImage &)> preview_;
  std::function<QSize()> fill_;
  QVideoFrame nextFrame_;
  bool converting_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the session
  SerialQueue previewQueue_{QStringLiteral("camera-preview")};  // last: stops first
};

class SystemBackend final : public CameraBackend {
 public:
  void prepare(std::function<void()> done) override {
    if (ready_) {
      done();
      return;
    }
    waiting_.push_back(std::move(done));
    // The first caller starts the work; those arriving before it ends only join the list.
    if (waiting_.size() > 1) return;
    // QtMultimedia starts GStreamer on first use, on the calling thread; started
    // here first, the main thread finds it ready.
    gstQueue_.async([alive = std::weak_ptr<int>(alive_), this] {
      gst_init_check(nullptr, nullptr, nullptr);
      onMain([alive, this] {
        if (alive.expired()) return;
        // Set before the handlers run, so one that calls `prepare` again is answered at once. The
        // list is swapped out first, so it cannot change under the loop.
        ready_ = true;
        for (auto &d : std::exchange(waiting_, {})) d();
      });
    });
  }
  CameraAccess access() override {
    // Denied only when cameras exist and none of them may be opened.
    bool any = false;
    for (const QCameraDevice &d : QMediaDevices::videoInputs()) {
      const QString node = nodeOf(d);
      // One usable camera is enough: with one blocked and one open, access is authorized. With no
      // cameras at all it is authorized too, and the empty `devices()` list tells the difference.
      if (node.isEmpty() || ::access(node.toLocal8Bit().constData(), R_OK | W_OK) == 0) return CameraAccess::authorized;
      any = true;
    }
    return any ? CameraAccess::denied : CameraAccess::authorized;
  }
  std::vector<CameraDeviceInfo> devices() override {
    std::vector<CameraDeviceInfo> list;
    // Cameras without permission are listed as well; `setDevice` is what refuses them.
    for (const QCameraDevice &d : QMediaDevices::videoInputs()) list.push_back(infoOf(d));
    return list;
  }
  std::optional<CameraDeviceInfo> defaultDevice() override {
    const QCameraDevice d = QMediaDevices::defaultVideoInput();
    if (d.isNull()) return std::nullopt;
    return infoOf(d);
  }
  std::unique_ptr<CameraSession> makeSession() override { return std::make_unique<Session>(); }

 private:
  bool ready_ = false;
  std::vector<std::function<void()>> waiting_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the back end
  SerialQueue gstQueue_{QStringLiteral("camera-prepare")};  // last: stops first
};

}  // namespace system_camera_detail
}  // namespace platform

// Each call makes a new back end, which the caller owns.
extern "C" __attribute__((visibility("default"))) platform::CameraBackend *vantryCameraBackend() {
  return new platform::system_camera_detail::SystemBackend();
}
