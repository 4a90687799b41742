// What the recorder does with a take: starting, counting, stopping, sampling
// the movie into stills, photos, discards, the timer and its bell.
#include "VideoRecorderView.h"

#include "Verification/FrameSampler.h"
#include "Verification/RecordingTimer.h"
#include "Verification/SizeTexts.h"
#include "Verification/VerificationJobQueue.h"

#include "Habits/HabitController.h"
#include "Habits/RecordingCreditOutcome.h"
#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pasteboard.h"
#include "platform/system/SoundPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace vantry {

QString rawValue(RecorderCaptureMode mode) {
  return mode == RecorderCaptureMode::photo ? QStringLiteral("photo") : QStringLiteral("video");
}

std::optional<RecorderCaptureMode> recorderCaptureModeFromRaw(const QString &text) {
  if (text == QLatin1String("video")) return RecorderCaptureMode::video;
  if (text == QLatin1String("photo")) return RecorderCaptureMode::photo;
  return std::nullopt;
}

// Drops the hours below 3600 seconds and counts a negative value as zero: -4 gives 00:00, 65 gives
// 01:05, and 3725 gives 1:02:05 (3725 / 3600 = 1, the remaining 125 / 60 = 2, and 5 left over).
QString elapsedText(int seconds) {
  const int s = std::max(seconds, 0);
  if (s < 3600) return QString::asprintf("%02d:%02d", s / 60, s % 60);
  return QString::asprintf("%d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
}

void copyToPasteboard(const QString &text) {
  platform::Pasteboard::clearContents();
  platform::Pasteboard::setString(text);
}

namespace recorder_flow_detail {

using Model = VideoRecorderView::Model;

VerificationJob::LogEvent logLine(platform::Date at, const char *stage, QString message) {
  return {at, QString::fromLatin1(stage), std::move(message)};
}

// Samples the finished movie and queues it; runs on the main thread and
// waits for the sampler without blocking it.
QCoro::Task<> saveMovie(std::shared_ptr<Model> model, QUrl url, platform::Date start, platform::Date end,
                        std::vector<VerificationJob::Candidate> candidates, QString durationText) {
  const QString path = url.toLocalFile();
  const QFileInfo info(path);
  const QString sizeText = info.exists() ? byteCountText(info.size()) : QStringLiteral("size unknown");
  std::vector<VerificationJob::LogEvent> events{
      logLine(start, "Recording", QStringLiteral("Recording started.")),
      logLine(end, "Recording", QStringLiteral("Recording stopped after ") + durationText + QStringLiteral(".")),
      logLine(platform::Date::now(), "Recording",
              QStringLiteral("Saved the movie (%1); sampling %2 frames at up to %3 px…")
                  .arg(sizeText)
                  .arg(Model::kFrameCount)
                  .arg(Model::kFrameDimension)),
  };
  QElapsedTimer clock;
  clock.start();
  platform::Result<Frames> frames =
      co_await FrameSampler::sampleFrames(url, Model::kFrameCount, Model::kFrameDimension, Model::kFrameQuality);
  const qint64 ms = clock.elapsed();
  // Without frames there is nothing to grade, so the movie goes too. The phase must return to
  // idle, because the shutter is disabled while it is processing.
  if (!frames.ok()) {
    QFile::remove(path);
    model->errorMessage = frames.error().localizedDescription();
    model->phase = VideoRecorderView::Phase::idle;
    co_return;
  }
  events.push_back(logLine(platform::Date::now(), "Frames",
                           QStringLiteral("Sampled %1 in %2. Only these frames are sent; the movie is kept %3 days in "
                                          "case you reanalyze it.")
                               .arg(FrameSampler::summaryText(*frames), millisecondsText(ms))
                               .arg(Model::kMovieKeptDays)));
  // The path goes along with the frames so the job can take over the movie. The delete therefore
  // has to come after this call, not before it.
  const std::optional<VerificationJob> job =
      VerificationJobQueue::shared().enqueue(candidates, start, end, *frames, path, events);
  QFile::remove(path);  // normally already moved into the job's folder
  if (!job) {
    // Nothing was queued: say so and stay, as the photo flow does.
    model->errorMessage = QStringLiteral("Couldn't save the recording — please try again.");
    model->phase = VideoRecorderView::Phase::idle;
    co_return;
  }
  // Control gets here only with a queued job. killCamera has to be set before updateCamera, which
  // reads it to choose teardown.
  model->resetCapture();
  model->killCamera = true;
  model->updateCamera();
  if (model->onClose)
    model->onClose();
  else
    model->dismiss();
}

}  // namespace recorder_flow_detail

using recorder_flow_detail::logLine;

VideoRecorderView::Model::Model()
    : camera(std::make_shared<RecordingCameraCoordinator>()), container(std::make_shared<RecordingContainerView>()) {}

VideoRecorderView::Model::~Model() {
  if (camera) camera->teardown();
}

bool VideoRecorderView::Model::timerOn() const {
  return platform::UserDefaults::standard().boolValue(kTimerOnKey, true);
}

bool VideoRecorderView::Model::consentAccepted() const {
  return platform::UserDefaults::standard().boolValue(kConsentKey, false);
}

// Undoes the killCamera left by handleDisappear. The default length follows the current habits
// until the user picks one. On an inactive tab the consent question waits for handleTabActivity.
void VideoRecorderView::Model::handleAppear() {
  killCamera = false;
  if (!timerIsUserChosen) timerMinutes = defaultTimerLength(HabitController::shared().habits.get());
  if (macTabActive && !consentAccepted()) showConsent = true;
  updateCamera();
}

void VideoRecorderView::Model::handleDisappear() {
  resetCapture();
  killCamera = true;
  cameraReady = false;
  updateCamera();
}

void VideoRecorderView::Model::handleTabActivity(bool active) {
  macTabActive = active;
  if (!active)
    resetCapture();
  else if (!consentAccepted())
    showConsent = true;
  updateCamera();
}

// Both the stored consent and the closed sheet are conditions of autoStartIfReady, so they come
// first. If the camera is not ready yet nothing starts here, and handleCameraReady tries again.
void VideoRecorderView::Model::acceptConsent() {
  platform::UserDefaults::standard().set(kConsentKey, true);
  showConsent = false;
  autoStartIfReady();
}

bool VideoRecorderView::Model::showsStatusBanner() const {
  return phase.get() == Phase::processing || errorMessage.get().has_value();
}

std::optional<QString> VideoRecorderView::Model::savingText() const {
  if (phase.get() != Phase::processing) return std::nullopt;
  return captureMode.get() == RecorderCaptureMode::photo ? QStringLiteral("Saving and queuing your photo…")
                                                         : QStringLiteral("Saving and queuing your recording…");
}

void VideoRecorderView::Model::handleCameraReady() {
  cameraReady = true;
  noCamera.setIfChanged(false);
  if (errorMessage.get() == RecordingCameraCoordinator::kUnavailableText) errorMessage = std::nullopt;
  autoStartIfReady();
}

// Camera readiness and consent can arrive in either order, so both handlers call this and the
// later one starts the take. didAutoStart limits it to one such start; after that a take needs the
// shutter or a switch to video.
void VideoRecorderView::Model::autoStartIfReady() {
  if (didAutoStart || captureMode.get() != RecorderCaptureMode::video || !cameraReady || !consentAccepted() ||
      showConsent.get() || phase.get() != Phase::idle || killCamera.get() || !macTabActive)
    return;
  didAutoStart = true;
  beginRecording();
}

void VideoRecorderView::Model::shutterTapped() {
  if (!camera->hasSession()) {
    // No camera is known: look for one again. One that turns up starts, and in
    // video mode its take starts once it runs; none says so again.
    updateCamera();
    return;
  }
  if (captureMode.get() == RecorderCaptureMode::photo)
    takePhoto();
  else if (phase.get() == Phase::recording)
    endRecording();
  else
    beginRecording();
}

// recordingStartedAt must be set before armTimer, which counts from it, and isRecording before
// updateCamera, which turns it into startRecording on the camera. The phase drives the screen,
// isRecording the camera.
void VideoRecorderView::Model::beginRecording() {
  errorMessage = std::nullopt;
  recordingStartedAt = platform::Date::now();
  recordingEndedAt.reset();
  elapsed = 0;
  phase = Phase::recording;
  isRecording = true;
  armTimer();
  startElapsedTimer();
  updateCamera();
}

// A fresh number marks the new clock, so a loop left from an earlier take sees that elapsedTimer
// no longer matches and ends without ticking. Zero stands for no clock.
void VideoRecorderView::Model::startElapsedTimer() { elapsedTimer = ++timerSerial_; }

void VideoRecorderView::Model::stopElapsedTimer() { elapsedTimer.setIfChanged(0); }

void VideoRecorderView::Model::clearTimer() {
  timerTarget.reset();
  timerFiredAt.reset();
  timerBeeping = false;
}

// The shown count goes up by one per tick, while the bell compares dates, so a late tick delays
// the ring slightly but doesn't skip it. With a length of 5 minutes, the first tick at 300 seconds
// or more after the start rings.
void VideoRecorderView::Model::elapsedTick() {
  elapsed = elapsed.get() + 1;
  const platform::Date now = platform::Date::now();
  // timerFiredAt keeps the bell to one ring per arming. The early return leaves the repeat check
  // to the next tick, since ringTimer has already beeped.
  if (timerTarget && !timerFiredAt && now >= *timerTarget) {
    ringTimer();
    return;
  }
  if (!timerBeeping.get() || !timerFiredAt) return;
  if (now.timeIntervalSince(*timerFiredAt) >= timerBeepSeconds) {
    timerBeeping = false;  // the bell stops by itself and does not ring again
  } else if (nextBeepAt && now >= *nextBeepAt) {
    nextBeepAt = now.addingTimeInterval(beepIntervalSeconds);
    platform::SoundPlayer::beep();
  }
}

// Stopping is just asked for here: updateCamera sees isRecording false and stops a camera that is
// recording, and the take goes on in handleFinishedMovie. The end time is taken now so that
// finishing the file doesn't lengthen the take.
void VideoRecorderView::Model::endRecording() {
  isRecording = false;
  recordingEndedAt = platform::Date::now();
  stopElapsedTimer();
  clearTimer();
  phase = Phase::processing;
  updateCamera();
}

void VideoRecorderView::Model::handleFinishedMovie(std::optional<QUrl> url) {
  if (!url) {
    errorMessage = QStringLiteral("Recording failed — please try again.");
    phase = Phase::idle;
    return;
  }
  const platform::Date now = platform::Date::now();
  // Missing times fall back to now, giving a length of zero when both are absent. The clamp below
  // covers a system clock set back during the take.
  const platform::Date start = recordingStartedAt.value_or(now);
  const platform::Date end = recordingEndedAt.value_or(now);
  const QString durationText = formatMinutesSeconds(std::max(0.0, end.timeIntervalSince(start)));
  // The detached save holds its own reference to the model, so closing the screen doesn't cut it
  // short.
  platform::detach(recorder_flow_detail::saveMovie(shared_from_this(), *url, start, end, buildCandidates(), durationText));
}

void VideoRecorderView::Model::takePhoto() {
  if (phase.get() != Phase::idle || captureMode.get() != RecorderCaptureMode::photo) return;
  errorMessage = std::nullopt;
  const platform::Date now = platform::Date::now();
  recordingStartedAt = now;
  recordingEndedAt = now;
  shutterFlash = true;
  std::weak_ptr<Model> weak = weak_from_this();
  QTimer::singleShot(120, [weak] {
    if (auto me = weak.lock()) me->shutterFlash = false;
  });
  // Set before the capture is asked for: an answer that came straight back would otherwise have
  // its idle phase overwritten.
  phase = Phase::processing;
  camera->capturePhoto();
}

// No data and a picture that can't be re-encoded end alike as an empty still. Past that check
// bytes is known to hold a value, which the log lines rely on when they read its size.
void VideoRecorderView::Model::handlePhotoData(std::optional<QByteArray> bytes) {
  const QByteArray still =
      bytes ? FrameSampler::reencodeJPEG(*bytes, kFrameDimension, kFrameQuality) : QByteArray();
  if (still.isEmpty()) {
    errorMessage = QStringLiteral("Photo failed — please try again.");
    phase = Phase::idle;
    return;
  }
  const platform::Date recorded = recordingStartedAt.value_or(platform::Date::now());
  const platform::Date end = recordingEndedAt.value_or(recorded);
  const std::vector<VerificationJob::LogEvent> events{
      logLine(recorded, "Photo", QStringLiteral("Photo captured on the rear camera.")),
      logLine(platform::Date::now(), "Frames",
              QStringLiteral("Shrank the %1 photo to 1 still (%2) for grading.")
                  .arg(byteCountText(bytes->size()), byteCountText(still.size()))),
  };
  const std::optional<VerificationJob> job =
      VerificationJobQueue::shared().enqueue(buildCandidates(), recorded, end, {still}, std::nullopt, events);
  if (!job) {
    errorMessage = QStringLiteral("Couldn't save the photo — please try again.");
    phase = Phase::idle;
    return;
  }
  resetCapture();
  killCamera = true;
  updateCamera();
  close();
}

// discardTake is raised before the stop so that it already stands when the camera reports the end.
// A take that is wanted but not yet running has nothing to stop, hence the check on
// isRecordingNow.
void VideoRecorderView::Model::discardRunningTake() {
  camera->discardTake = true;
  if (camera->isRecordingNow) camera->stopRecording();
  stopElapsedTimer();
  clearTimer();
  isRecording = false;
  phase = Phase::idle;
}

// A save in progress blocks the switch, and a running take is dropped, not saved. captureMode
// changes before updateCamera, which picks the camera side from it. Going to video starts a take
// at once if the camera is ready, even when the automatic start has been used.
void VideoRecorderView::Model::switchCaptureMode(RecorderCaptureMode target) {
  if (target == captureMode.get() || phase.get() == Phase::processing) return;
  if (phase.get() == Phase::recording) discardRunningTake();
  captureMode = target;
  updateCamera();
  if (target == RecorderCaptureMode::photo) return;
  if (cameraReady && consentAccepted() && !showConsent.get() && phase.get() == Phase::idle && !killCamera.get() &&
      macTabActive) {
    didAutoStart = true;
    beginRecording();
  }
}

// Leaves a processing phase untouched, so a save that is under way runs on when the screen closes.
// The camera isn't brought up to date here; the callers do that themselves with updateCamera.
void VideoRecorderView::Model::resetCapture() {
  stopElapsedTimer();
  clearTimer();
  isRecording = false;
  if (phase.get() == Phase::recording) discardRunningTake();
}

void VideoRecorderView::Model::close() {
  if (onClose)
    onClose();
  else
    dismiss();
}

void VideoRecorderView::Model::closeRecorder() {
  resetCapture();
  killCamera = true;
  updateCamera();
  close();
}

// Ends the take in the model without a camera update of its own; with isRecording false a later
// update won't restart it. The help text is fetched just for the unavailable message, and the
// banner checks for that same message before showing it.
void VideoRecorderView::Model::handleCameraError(const QString &text) {
  noCamera.setIfChanged(camera->noCamera);
  if (text == RecordingCameraCoordinator::kUnavailableText) cameraHelp = RecordingCameraCoordinator::unavailableHelpHere();
  errorMessage = text;
  stopElapsedTimer();
  clearTimer();
  phase = Phase::idle;
  isRecording = false;
}

std::vector<VerificationJob::Candidate> VideoRecorderView::Model::buildCandidates() const {
  std::vector<VerificationJob::Candidate> list;
  for (const UserHabit &habit : HabitController::shared().habits.get())
    list.push_back({habit.id.value_or(QUuid::createUuid()), habit.templateName, habit.imageTaskDescription()});
  return list;
}

// Turning it on during a take arms it from the start of that take, not from now: a 5 minute length
// switched on after 7 minutes is already past, so the next tick rings.
void VideoRecorderView::Model::setTimerOn(bool on) {
  platform::UserDefaults::standard().set(kTimerOnKey, on);
  publishChange();
  if (!on) {
    clearTimer();
    return;
  }
  if (!timerIsUserChosen) timerMinutes = defaultTimerLength(HabitController::shared().habits.get());
  if (phase.get() == Phase::recording) armTimer();
}

// Lengths below 1 become 1. Once timerIsUserChosen is set the habits no longer change the length.
// Picking a length also turns the timer on, and during a take it re-arms from the take's start.
void VideoRecorderView::Model::chooseTimerLength(int minutes) {
  timerMinutes = std::max(minutes, 1);
  timerIsUserChosen = true;
  if (!timerOn()) {
    platform::UserDefaults::standard().set(kTimerOnKey, true);
    publishChange();
  }
  if (phase.get() == Phase::recording) armTimer();
}

void VideoRecorderView::Model::armTimer() {
  timerFiredAt.reset();
  timerBeeping = false;
  if (timerOn())
    timerTarget = recordingStartedAt.value_or(platform::Date::now()).addingTimeInterval(timerMinutes.get() * 60.0);
  else
    timerTarget.reset();
}

void VideoRecorderView::Model::ringTimer() {
  const platform::Date now = platform::Date::now();
  timerFiredAt = now;
  timerBeeping = true;
  nextBeepAt = now.addingTimeInterval(beepIntervalSeconds);
  platform::SoundPlayer::beep();
}

// timerFiredAt stays set: the target is already past, so clearing it here would make the bell ring
// again on the next tick.
void VideoRecorderView::Model::silenceTimer() { timerBeeping = false; }

void VideoRecorderView::Model::updateCamera() {
  // The camera view's update, run after each change of what it reads.
  RecordingCameraCoordinator &c = *camera;
  // The model owns the camera, so a strong reference in these callbacks would form a cycle and
  // neither would be freed. A report after the model has gone does nothing.
  std::weak_ptr<Model> weak = weak_from_this();
  c.onReady = [weak] {
    if (auto me = weak.lock()) me->handleCameraReady();
  };
  c.onFinish = [weak](std::optional<QUrl> url) {
    if (auto me = weak.lock()) me->handleFinishedMovie(std::move(url));
  };
  c.onPhoto = [weak](std::optional<QByteArray> bytes) {
    if (auto me = weak.lock()) me->handlePhotoData(std::move(bytes));
  };
  c.onError = [weak](QString text) {
    if (auto me = weak.lock()) me->handleCameraError(text);
  };
  if (killCamera.get() || !macTabActive) {
    c.teardown();
    return;
  }
  const platform::CameraPosition position = captureMode.get() == RecorderCaptureMode::photo
                                                ? platform::CameraPosition::back
                                                : platform::CameraPosition::front;
  if (c.hasSession()) {
    if (!c.currentPosition || *c.currentPosition != position) c.switchCamera(position);
  } else {
    c.startCamera(position, container);
  }
  // isRecording is what the model wants and isRecordingNow what the camera does; this brings the
  // second in line with the first. startRecording is called on each update during a take, not just
  // the first.
  if (isRecording.get())
    c.startRecording();
  else if (c.isRecordingNow)
    c.stopRecording();
}

}  // namespace vantry
