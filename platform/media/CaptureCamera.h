// The camera as the recorder drives it: the devices, and one capture session
// with a movie output (QuickTime, H.264), a still output and a live preview.
// The system back end is QtMultimedia; tests install a generated camera.
// Main thread only; every result arrives later through its callback.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

enum class CameraPosition { unspecified = 0, back = 1, front = 2 };

struct CameraDeviceInfo {
  QString uniqueId;
  QString name;
  CameraPosition position = CameraPosition::unspecified;
  bool operator==(const CameraDeviceInfo &) const = default;
};

// Linux asks no question: a camera the user may not open is denied.
enum class CameraAccess { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

class CameraSession {
 public:
  virtual ~CameraSession() = default;

  // The camera this session films with; false when it cannot be opened.
  virtual bool setDevice(const CameraDeviceInfo &device) = 0;
  virtual std::optional<CameraDeviceInfo> device() const = 0;
  // Stills and the preview come mirrored (a front camera); the movie never is.
  virtual void setMirrored(bool mirrored) = 0;

  // Starts the camera; `done` hears whether it runs.
  virtual void start(std::function<void(bool running)> done) = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;

  // A movie into `path`; `finished` gets the written file's path and an error
  // sentence, if any (a file may still be complete despite an error).
  struct Finish {
    QString path;
    std::optional<QString> error;
    bool fileComplete = false;
  };
  virtual void startRecording(const QString &path, std::function<void(const Finish &)> finished) = 0;
  virtual void stopRecording() = 0;
  // One still as JPEG bytes; nothing when it failed.
  virtual void capturePhoto(std::function<void(std::optional<QByteArray>)> done) = 0;

  // Every preview picture, already converted (and mirrored when asked).
  virtual void setPreviewHandler(std::function<void(const QImage &)> handler) = 0;
  // The preview's size in device pixels, asked (on the main thread) before each
  // picture is converted: pictures then come cropped and scaled to cover it.
  // A camera whose pictures need no converting may ignore it.
  virtual void setPreviewFill(std::function<QSize()> pixels) {}
};

class CameraBackend {
 public:
  virtual ~CameraBackend() = default;
  // Readies the system's media layer, then calls `done` on the main thread.
  // Its first start may take seconds (GStreamer scans its plug-ins), so it runs
  // off the main thread; a ready back end calls `done` at once. The other
  // calls below may block until it is ready.
  virtual void prepare(std::function<void()> done) { done(); }
  virtual CameraAccess access() = 0;
  // The cameras in the system's order, and the one it prefers.
  virtual std::vector<CameraDeviceInfo> devices() = 0;
  virtual std::optional<CameraDeviceInfo> defaultDevice() = 0;
  virtual std::unique_ptr<CameraSession> makeSession() = 0;

  // The system's cameras unless a test installed another back end.
  static CameraBackend &current();
  static void installForTesting(std::shared_ptr<CameraBackend> backend);
  static void resetForTesting();
};

}  // namespace platform
