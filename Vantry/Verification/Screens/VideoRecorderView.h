// The recorder: the user proves a habit with a short movie from the front
// camera or a still from the back camera. A finished take becomes stills and
// a job in the verification queue, and the screen closes; grading comes later.
#pragma once

#include "Verification/RecordingCameraCoordinator.h"
#include "Habits/VerificationJob.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

enum class RecorderCaptureMode { video, photo };
QString rawValue(RecorderCaptureMode mode);
std::optional<RecorderCaptureMode> recorderCaptureModeFromRaw(const QString &text);

// "01:05" below an hour, "1:02:05" from an hour on.
QString elapsedText(int seconds);
void copyToPasteboard(const QString &text);

struct VideoRecorderView : ui::Component<VideoRecorderView> {
  enum class Phase { idle, recording, processing };

  // The screen's state and what its controls and the camera do to it.
  class Model : public platform::ObservableObject, public std::enable_shared_from_this<Model> {
   public:
    static inline const QString kTimerOnKey = QStringLiteral("recorder.timerOn");
    static inline const QString kConsentKey = QStringLiteral("videoVerification.consentAccepted");
    static constexpr int kFrameCount = 24;
    static constexpr int kFrameDimension = 384;
    static constexpr double kFrameQuality = 0.4;
    static constexpr int kMovieKeptDays = 7;
    static constexpr int timerBeepSeconds = 30;
    static constexpr int beepIntervalSeconds = 2;

    Model();
    ~Model() override;

    std::function<void()> onClose;
    ui::DismissAction dismiss;
    bool macTabActive = true;

    platform::Published<Phase> phase{this, Phase::idle};
    platform::Published<bool> isRecording{this, false};
    platform::Published<RecorderCaptureMode> captureMode{this, RecorderCaptureMode::video};
    platform::Published<bool> shutterFlash{this, false};
    std::optional<platform::Date> recordingStartedAt;
    std::optional<platform::Date> recordingEndedAt;
    platform::Published<int> elapsed{this, 0};
    platform::Published<std::optional<QString>> errorMessage{this};
    platform::Published<bool> killCamera{this, false};
    std::shared_ptr<RecordingCameraCoordinator> camera;
    std::shared_ptr<RecordingContainerView> container;
    bool cameraReady = false;
    // The last look found no camera at all: the shutter looks disabled.
    platform::Published<bool> noCamera{this, false};
    // Beside "Camera not available.": what was looked for and what helps.
    platform::Published<std::optional<QString>> cameraHelp{this};
    bool didAutoStart = false;
    bool isUpsideDown = false;
    platform::Published<int> timerMinutes{this, 30};
    bool timerIsUserChosen = false;
    std::optional<platform::Date> timerTarget;
    std::optional<platform::Date> timerFiredAt;
    platform::Published<bool> timerBeeping{this, false};
    std::optional<platform::Date> nextBeepAt;
    platform::Published<bool> showConsent{this, false};

    bool timerOn() const;
    bool consentAccepted() const;
    // The running elapsed timer's number, 0 when none runs; the screen ticks
    // it once a second of the UI clock.
    platform::Published<int> elapsedTimer{this, 0};

    // Screen life.
    void handleAppear();
    void handleDisappear();
    void handleTabActivity(bool active);
    void acceptConsent();
    bool showsStatusBanner() const;
    std::optional<QString> savingText() const;

    // Takes.
    void handleCameraReady();
    void autoStartIfReady();
    void shutterTapped();
    void beginRecording();
    void startElapsedTimer();
    void elapsedTick();
    void endRecording();
    void handleFinishedMovie(std::optional<QUrl> url);
    void takePhoto();
    void handlePhotoData(std::optional<QByteArray> bytes);
    void switchCaptureMode(RecorderCaptureMode target);
    void resetCapture();
    void closeRecorder();
    void handleCameraError(const QString &text);
    std::vector<VerificationJob::Candidate> buildCandidates() const;

    // Timer and bell.
    void setTimerOn(bool on);
    void chooseTimerLength(int minutes);
    void armTimer();
    void ringTimer();
    void silenceTimer();

    // What the camera view does with the state after every change.
    void updateCamera();

   private:
    void stopElapsedTimer();
    void clearTimer();
    void discardRunningTake();
    void close();

    int timerSerial_ = 0;
    int observerToken_ = 0;
  };

  explicit VideoRecorderView(std::function<void()> onClose = {}, std::shared_ptr<Model> model = {})
      : onClose(std::move(onClose)), model(std::move(model)) {}

  std::function<void()> onClose;
  std::shared_ptr<Model> model;  // tests hand one in; otherwise one per screen

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
