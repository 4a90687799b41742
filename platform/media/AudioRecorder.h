// Voice notes: one take at a time into a file of its own, with a live duration
// readout, a check that tells a take of silence from a real one, and an
// optional hands-free mode that ends a take once the speaker fell silent.
// A QAudioSource reads the input (Qt's PulseAudio stream) and the same samples
// meter the level; a worker encodes them (MPEG-4 with AAC, 44.1 kHz mono; WAV
// named ".wav" where AAC cannot be encoded). The whole-take peak comes from
// decoding the file off the main thread.
// Main thread only.
#pragma once

#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Linux asks no per-app question for the microphone, so the layer asks once
// (Allow / Don't allow) and keeps the answer in the user defaults.
enum class MicrophoneAccess { undetermined = 0, allowed = 1, denied = 2 };

class MicrophoneConsent {
 public:
  static constexpr const char *kDefaultsKey = "microphoneAccess";
  // Shows the question and calls `answer` once, on the main thread, with the
  // user's choice. The app installs it; with none installed nobody can be
  // asked and the microphone stays closed.
  using Asker = std::function<void(std::function<void(bool allow)> answer)>;
  static void setAsker(Asker asker);
  static MicrophoneAccess stored();
  // Asks when nothing is stored yet (and stores the answer); `done` hears,
  // later on the main thread, whether a take may start: allowed and an input
  // device present.
  static void request(std::function<void(bool granted)> done);
};

enum class TakeFormat { mpeg4Aac, wave };

class AudioRecorder : public ObservableObject {
 public:
  // Don't allow was chosen (or nobody could be asked) on a machine that has a microphone.
  static constexpr const char *kDeniedMessage = "The microphone is off: Don't allow was chosen when Vantry asked.";
  // What keeps every take from starting, whatever the answer.
  static constexpr const char *kNoSoundServerDescription = "no sound server (PipeWire or PulseAudio) runs on this desktop.";
  static constexpr const char *kNoSourceDescription = "the sound server offers no microphone source.";
  static constexpr const char *kStartFailedPrefix = "Failed to start recording: ";
  static constexpr const char *kRefusedDescription = "the microphone didn't open \u2014 the audio session wasn't ready.";
  // No sound at all reached the take (the input stopped before any, or none
  // came within kNoInputSeconds) while the sound server still lists a
  // microphone source; otherwise the take says which of the two is missing.
  static constexpr const char *kNoInputDescription = "no sound came from the microphone.";
  // Long enough that a sound server slow to start on a busy machine is not taken for none.
  static constexpr double kNoInputSeconds = 10.0;

  static constexpr double kTickSeconds = 0.1;
  static constexpr double kHandsFreeGrace = 0.8;
  static constexpr float kSpeechLevel = -35.0f;
  static constexpr float kMeteringFailureLevel = -120.0f;
  static constexpr double kDefaultTrailingSilence = 2.5;
  static constexpr double kNoSpeechLimit = 10.0;
  static constexpr double kHandsFreeCap = 180.0;
  static constexpr double kSilentTakeMinimum = 1.5;
  static constexpr float kSilentTakeLevel = -30.0f;

  // The process-wide recorder of the banner's voice note and the composer.
  static AudioRecorder &shared();
  // Takes go into `folder` (created before each take).
  explicit AudioRecorder(QString folder = defaultFolder());
  ~AudioRecorder() override;
  AudioRecorder(const AudioRecorder &) = delete;
  AudioRecorder &operator=(const AudioRecorder &) = delete;

  // "ShingleAudio" in the user's Documents folder.
  static QString defaultFolder();

  Published<bool> isRecording{this, false};
  // The file of the current or last take.
  Published<std::optional<QString>> recordingPath{this};
  // Seconds; changes about once a second while recording, exact after a stop.
  Published<double> recordingDuration{this, 0.0};
  Published<std::optional<QString>> errorMessage{this};
  Published<bool> didAutoStop{this, false};
  Published<std::optional<int>> handsFreeCountdown{this};
  Published<bool> handsFreeMeteringFailed{this, false};

  // Hands-free mode, set before a start.
  bool autoStopOnSilence = false;
  std::function<double()> handsFreeTrailingSilenceProvider;

  // Heard when a take begins and after every stop (also with nothing recording).
  std::function<void()> onRecordingWillStart;
  std::function<void()> onRecordingDidStop;

  // Asks for the microphone, then begins a take; returns at once. A take that
  // already runs is stopped first.
  void start();
  // Ends the running take, if any, keeping its file. Safe at any time.
  void stop();
  // Stops, deletes the take's file and clears the take.
  void discard();

  // Waits until the stopped take's file is complete: the encoder finishes
  // writing after stop() returns. Hand a take on only after this.
  QCoro::Task<> takeWritten();

  // Whether the last take picked up nothing but silence: never while
  // recording, without a take, or for a take shorter than 1.5 s; never when
  // the file cannot be read back.
  QCoro::Task<bool> isSilentTake();
  QString durationText() const;
  static QString durationText(double seconds);

  // The loudest sample of an audio file in dB (minus infinity for digital
  // silence), decoded on a worker thread; nothing when it cannot be decoded.
  static QCoro::Task<std::optional<float>> filePeakDecibels(QString path);

  // The input takes open, by device id; the system's default input when
  // none is set or the device is gone.
  static void setPreferredInput(std::optional<QByteArray> deviceId);

  // Why no take can start here, as a description (kNoSoundServerDescription,
  // kNoSourceDescription); none while an input is listed.
  static std::optional<QString> missingInput();
  // The same from what was found: a server to connect to, and a source on it
  // that is a microphone (a sink's monitor is none, and Qt lists none).
  static std::optional<QString> missingInput(bool soundServerListens, bool microphoneListed);

  // What a take is written as on this machine: AAC when an encoder exists.
  static TakeFormat takeFormat();
  static void forceWaveForTesting(bool force);

  // Another component starts playing: a running take stops.
  static void announcePlaybackWillStart();

  // What one metering tick does with the take's time and the meter's peak in
  // dB: the duration readout, then the hands-free evaluation. The tick timer
  // calls it every 0.1 s; tests drive it with chosen readings.
  void meteringTick(double takeSeconds, float peakDecibels);

 private:
  struct Impl;
  void beginTake();
  void handsFreeEvaluation(double t, float peak);
  void markMeteringUnavailable();
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
