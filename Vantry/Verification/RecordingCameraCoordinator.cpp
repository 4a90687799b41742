/*
 * Runs the recorder's camera: starts and replaces the capture session, records takes, captures
 * photos and reports through callbacks. startCamera prepares the backend, startPrepared checks
 * access, and configureSession builds the current session. Session and backend callbacks hold the
 * coordinator weakly, so a late one does not keep it alive. A session let go in the middle of a
 * take is parked in finishing_ until movieFinished receives its movie.
 */
#include "RecordingCameraCoordinator.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <QStringList>

#include <algorithm>

#include <unistd.h>

namespace vantry {

using platform::CameraPosition;

RecordingCameraCoordinator::~RecordingCameraCoordinator() = default;

void RecordingCameraCoordinator::startCamera(CameraPosition position,
                                             const std::shared_ptr<RecordingContainerView> &container) {
  container_ = container;
  wantedPosition_ = position;
  startWanted_ = true;
  // Calls made during preparation only replace the wanted position and container, and the pending
  // callback uses the latest: front followed by back starts once, with back.
  if (std::exchange(preparing_, true)) return;
  // The screen shows at once; the camera follows when the media layer is ready.
  std::weak_ptr<RecordingCameraCoordinator> self = weak_from_this();
  // The weak pointer is empty unless a shared_ptr owns this object; the callback would then do
  // nothing and preparing_ would stay set.
  platform::CameraBackend::current().prepare([self] {
    const auto me = self.lock();
    if (!me) return;
    me->preparing_ = false;
    // teardown clears startWanted_, so a screen closed during preparation does not turn the camera
    // on. preparing_ is cleared first either way, which lets a later startCamera prepare again.
    if (!std::exchange(me->startWanted_, false)) return;
    me->startPrepared(me->wantedPosition_, me->container_.lock());
  });
}

QString RecordingCameraCoordinator::unavailableHelp(const std::vector<VideoNode> &nodes) {
  // This check has to come first, because front() below needs at least one node.
  if (nodes.empty())
    return QStringLiteral("Looked for a video device (/dev/video0 and on) and found none. Plug in a webcam, then "
                          "press the shutter again.");
  const QString first = nodes.front().path;
  const bool anyOpenable = std::any_of(nodes.begin(), nodes.end(), [](const VideoNode &n) { return n.openable; });
  if (!anyOpenable)
    return QStringLiteral("Found %1, but your account may not open it. Add yourself to the video group "
                          "(sudo usermod -aG video $USER), sign out of the desktop and in again, then press the "
                          "shutter again.")
        .arg(first);
  return QStringLiteral("Found %1, but it gave no picture: another program may be using it, or it is no camera. "
                        "Close the other program or plug in a webcam, then press the shutter again.")
      .arg(first);
}

QString RecordingCameraCoordinator::unavailableHelpHere() {
  std::vector<VideoNode> nodes;
  const QDir dev(deviceFolder);
  // Device nodes are listed only with the System filter; Files alone would leave them out.
  QStringList names = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
  // Shorter names first gives number order: video2 comes before video10, which plain text order
  // would reverse.
  std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (const QString &name : names) {
    const QByteArray path = dev.filePath(name).toLocal8Bit();
    // Asks for both read and write permission without opening the device.
    nodes.push_back({QString::fromLocal8Bit(path), ::access(path.constData(), R_OK | W_OK) == 0});
  }
  return unavailableHelp(nodes);
}

void RecordingCameraCoordinator::startPrepared(CameraPosition position,
                                               const std::shared_ptr<RecordingContainerView> &container) {
  switch (platform::CameraBackend::current().access()) {
    case platform::CameraAccess::restricted:
    case platform::CameraAccess::denied:
      if (onError) onError(kDeniedText);
      return;
    case platform::CameraAccess::authorized:
      configureSession(position, container);
      return;
    case platform::CameraAccess::notDetermined:
      // Linux has no question to ask: nobody has said yes.
      if (onError) onError(kRefusedText);
      return;
  }
  if (onError) onError(kUnavailableText);
}

void RecordingCameraCoordinator::configureSession(CameraPosition position,
                                                  const std::shared_ptr<RecordingContainerView> &container) {
  // The old session stops before the new one claims a device, which may be the same camera.
  if (session_) session_->stop();
  const std::optional<platform::CameraDeviceInfo> device = selectCamera(position);
  noCamera = !device;
  std::unique_ptr<platform::CameraSession> session;
  if (device) session = platform::CameraBackend::current().makeSession();
  // Without a device no session is made, so the dereference is reached only when one was found.
  if (!session || !session->setDevice(*device)) {
    if (onError) onError(kUnavailableText);
    return;
  }
  // Stills and the preview are mirrored for the front camera; movies never.
  session->setMirrored(position == CameraPosition::front);
  if (container) {
    ++container->previewGeneration;
    std::weak_ptr<RecordingContainerView> weak = container;
    // Both handlers hold the container weakly, so the session does not keep a closed view alive;
    // the fill handler then answers with an empty size.
    session->setPreviewHandler([weak](const QImage &image) {
      if (auto c = weak.lock()) c->frame.set(image);
    });
    session->setPreviewFill([weak] {
      const auto c = weak.lock();
      return c ? c->fillPixels : QSize();
    });
  }
  // A session with an unfinished take has to outlive its replacement. The test needs the old
  // isRecordingNow, which is reset just below.
  if (session_ && isRecordingNow) finishing_.push_back(std::move(session_));
  session_ = std::move(session);
  currentPosition = position;
  isRecordingNow = false;
  isCapturingPhoto = false;
  platform::CameraSession *started = session_.get();
  std::weak_ptr<RecordingCameraCoordinator> self = weak_from_this();
  // The raw pointer is compared with the current session before it is used, so a session that has
  // been replaced is never dereferenced here.
  started->start([self, started](bool) {
    auto me = self.lock();
    // A session replaced while it was starting reports nothing.
    if (!me || me->session_.get() != started || !started->isRunning()) return;
    if (me->onReady) me->onReady();
  });
}

// Tries the default camera if it has the wanted position, then the first listed one that has it,
// and then guesses by list order. With two cameras that match neither position, back gets the
// second and front the first; a single camera serves both.
std::optional<platform::CameraDeviceInfo> RecordingCameraCoordinator::selectCamera(CameraPosition position) {
  platform::CameraBackend &backend = platform::CameraBackend::current();
  const std::optional<platform::CameraDeviceInfo> preferred = backend.defaultDevice();
  if (preferred && preferred->position == position) return preferred;
  const std::vector<platform::CameraDeviceInfo> list = backend.devices();
  for (const platform::CameraDeviceInfo &d : list)
    if (d.position == position) return d;
  if (position == CameraPosition::back && list.size() >= 2) return list[1];
  if (!list.empty()) return list.front();
  return backend.defaultDevice();
}

void RecordingCameraCoordinator::switchCamera(CameraPosition position) {
  if (!session_ || (currentPosition && *currentPosition == position)) return;
  const std::optional<platform::CameraDeviceInfo> device = selectCamera(position);
  noCamera = !device;
  if (!device) {
    if (onError) onError(kUnavailableText);
    return;
  }
  const std::optional<platform::CameraDeviceInfo> previous = session_->device();
  // With one camera both positions lead to the same device, so only the position is noted and the
  // device is left running.
  if (previous && previous->uniqueId == device->uniqueId) {
    currentPosition = position;
    return;
  }
  if (!session_->setDevice(*device)) {
    // Returns to the device that was in use. Position and mirroring change only after a successful
    // switch, so they still fit it.
    if (previous) session_->setDevice(*previous);
    if (onError) onError(kSwitchFailedText);
    return;
  }
  session_->setMirrored(position == CameraPosition::front);
  currentPosition = position;
}

void RecordingCameraCoordinator::startRecording() {
  if (!session_) return;
  if (isRecordingNow) {
    // The output is still closing a thrown-away take: start as soon as it has,
    // or the screen would show a take that nothing records.
    if (discardTake) startAfterDiscard_ = true;
    return;
  }
  if (!session_->isRunning()) {
    if (onError) onError(kNotReadyText);
    return;
  }
  // Set before the session is called: movieFinished clears this flag, and setting it afterwards
  // could mark a finished take as running.
  isRecordingNow = true;
  discardTake = false;
  // A fresh UUID gives each take its own file, so a new take does not overwrite one still being
  // closed.
  const QString path = QDir::temp().filePath(QStringLiteral("habit_recording_") +
                                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                             QStringLiteral(".mov"));
  platform::CameraSession *session = session_.get();
  std::weak_ptr<RecordingCameraCoordinator> self = weak_from_this();
  session->startRecording(path, [self, session](const platform::CameraSession::Finish &finish) {
    if (auto me = self.lock())
      me->movieFinished(session, finish);
    else
      QFile::remove(finish.path);  // nobody is left to take it
  });
}

void RecordingCameraCoordinator::stopRecording() {
  // Only the queued start is cancelled. The discarded take goes on closing, and movieFinished then
  // deletes its file without starting another.
  if (std::exchange(startAfterDiscard_, false)) {
    // The take that was waiting never started: nothing will arrive for it.
    if (onError) onError(kRecordingFailedText);
    if (onFinish) onFinish(std::nullopt);
    return;
  }
  if (session_ && isRecordingNow) session_->stopRecording();
}

void RecordingCameraCoordinator::movieFinished(platform::CameraSession *session,
                                               const platform::CameraSession::Finish &finish) {
  // The pointer serves only to find a parked session; for the current session nothing matches and
  // nothing is erased.
  std::erase_if(finishing_, [session](const auto &s) { return s.get() == session; });
  // Has to be cleared before the startRecording call below, which returns early while a take is
  // marked as running.
  isRecordingNow = false;
  if (discardTake) {
    discardTake = false;
    QFile::remove(finish.path);
    if (std::exchange(startAfterDiscard_, false)) startRecording();
    return;
  }
  // An error may still leave a complete file behind.
  if (!finish.error || finish.fileComplete) {
    if (onFinish) onFinish(QUrl::fromLocalFile(finish.path));
    return;
  }
  // A failed take reports twice, first the error and then an empty finish, so a listener that
  // waits on onFinish still learns that the take is over.
  if (onError) onError(kRecordingFailedText);
  if (onFinish) onFinish(std::nullopt);
}

void RecordingCameraCoordinator::capturePhoto() {
  if (!session_ || !session_->isRunning() || isRecordingNow) {
    if (onError) onError(kNotReadyText);
    return;
  }
  // A second press while a photo is pending is ignored without an error.
  if (isCapturingPhoto) return;
  isCapturingPhoto = true;
  std::weak_ptr<RecordingCameraCoordinator> self = weak_from_this();
  session_->capturePhoto([self](std::optional<QByteArray> bytes) {
    auto me = self.lock();
    if (!me) return;
    // Cleared before onPhoto runs, so that the handler can ask for the next photo at once.
    me->isCapturingPhoto = false;
    if (me->onPhoto) me->onPhoto(std::move(bytes));
  });
}

// Ends the camera but not a take in progress. isRecordingNow and discardTake are left as they are,
// because movieFinished still has to decide whether the parked session's file is delivered or
// deleted.
void RecordingCameraCoordinator::teardown() {
  if (session_) {
    if (isRecordingNow) {
      // The take still arrives through onFinish once it is written.
      session_->stopRecording();
      session_->stop();
      finishing_.push_back(std::move(session_));
    } else {
      session_->stop();
      session_.reset();
    }
  }
  currentPosition.reset();
  isCapturingPhoto = false;
  startAfterDiscard_ = false;
  startWanted_ = false;
  container_.reset();
}

}  // namespace vantry
