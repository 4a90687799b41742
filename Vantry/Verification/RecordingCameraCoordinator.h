// The recorder's one camera pipeline: chooses a camera, runs a capture
// session with a movie and a still output, shows its preview in the camera
// view, records takes into the temporary folder and reports through four
// callbacks, always on the main thread. Main thread only.
#pragma once

#include "platform/core/Observable.h"
#include "platform/media/CaptureCamera.h"

#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// Where the live picture goes: the camera view draws its latest frame.
class RecordingContainerView : public platform::ObservableObject {
 public:
  platform::Published<QImage> frame{this};
  // The camera view's size in device pixels once laid out: the camera prepares
  // pictures at this size, so drawing them scales nothing.
  QSize fillPixels;
  // Bumped each time a new session's preview is installed.
  int previewGeneration = 0;
};

class RecordingCameraCoordinator : public std::enable_shared_from_this<RecordingCameraCoordinator> {
 public:
  static inline const QString kDeniedText = QStringLiteral(
      "Camera access denied. Allow your account to use the camera (the video group), then sign in to the desktop "
      "again.");
  static inline const QString kRefusedText = QStringLiteral("Camera access denied.");
  static inline const QString kUnavailableText = QStringLiteral("Camera not available.");
  static inline const QString kSwitchFailedText = QStringLiteral("Couldn't switch camera.");
  static inline const QString kNotReadyText = QStringLiteral("Camera is not ready yet — try again in a moment.");
  static inline const QString kRecordingFailedText = QStringLiteral("Recording failed — please try again.");

  // A video device node as the help beside "Camera not available." sees it.
  struct VideoNode {
    QString path;
    bool openable = false;
  };
  // What was looked for and what would help, said beside kUnavailableText:
  // from the device nodes found (none, none this user may open, or some the
  // camera layer could not use).
  static QString unavailableHelp(const std::vector<VideoNode> &nodes);
  // The same for the video* nodes of the device folder (/dev; tests give their own).
  static QString unavailableHelpHere();
  static inline QString deviceFolder = QStringLiteral("/dev");

  std::function<void()> onReady;
  std::function<void(std::optional<QUrl>)> onFinish;
  std::function<void(std::optional<QByteArray>)> onPhoto;
  std::function<void(QString)> onError;

  std::optional<platform::CameraPosition> currentPosition;
  bool isRecordingNow = false;
  bool isCapturingPhoto = false;
  bool discardTake = false;
  // The last look for a camera found none at all (not one that failed to open).
  bool noCamera = false;

  RecordingCameraCoordinator() = default;
  ~RecordingCameraCoordinator();

  bool hasSession() const { return session_ != nullptr; }
  bool isRunning() const { return session_ && session_->isRunning(); }

  void startCamera(platform::CameraPosition position, const std::shared_ptr<RecordingContainerView> &container);
  void configureSession(platform::CameraPosition position, const std::shared_ptr<RecordingContainerView> &container);
  static std::optional<platform::CameraDeviceInfo> selectCamera(platform::CameraPosition position);
  void switchCamera(platform::CameraPosition position);
  void startRecording();
  // The movie output's stop: the take arrives through onFinish, or is deleted
  // when discardTake is set.
  void stopRecording();
  void capturePhoto();
  void teardown();

 private:
  void movieFinished(platform::CameraSession *session, const platform::CameraSession::Finish &finish);
  void startPrepared(platform::CameraPosition position, const std::shared_ptr<RecordingContainerView> &container);

  std::unique_ptr<platform::CameraSession> session_;
  // Sessions torn down while a take was still being written; kept until it is.
  std::vector<std::unique_ptr<platform::CameraSession>> finishing_;
  std::weak_ptr<RecordingContainerView> container_;
  // A take asked for while the discarded one is still being finished.
  bool startAfterDiscard_ = false;
  // A start waits for the media layer to be ready; teardown cancels it, and a
  // later start while it waits only changes the camera it asks for.
  bool startWanted_ = false;
  bool preparing_ = false;
  platform::CameraPosition wantedPosition_ = platform::CameraPosition::unspecified;
};

}  // namespace vantry
