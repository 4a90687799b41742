#include "AudioRecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <limits>
#include <set>

#include <sys/stat.h>

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/MediaStack.h"

namespace platform {

// ---- consent ----

namespace {
MicrophoneConsent::Asker &installedAsker() {
  static MicrophoneConsent::Asker asker;
  return asker;
}
bool hasInputDevice() {
  media::Stack *stack = media::stack();
  return stack && stack->hasAudioInput();
}
}  // namespace

void MicrophoneConsent::setAsker(Asker asker) { installedAsker() = std::move(asker); }

MicrophoneAccess MicrophoneConsent::stored() {
  const qint64 value = UserDefaults::standard().integer(QString::fromLatin1(kDefaultsKey), 0);
  if (value == int(MicrophoneAccess::allowed)) return MicrophoneAccess::allowed;
  if (value == int(MicrophoneAccess::denied)) return MicrophoneAccess::denied;
  return MicrophoneAccess::undetermined;
}

void MicrophoneConsent::request(std::function<void(bool granted)> done) {
  const MicrophoneAccess access = stored();
  if (access != MicrophoneAccess::undetermined || !installedAsker()) {
    // Never answered synchronously: the caller's start returns first.
    onMain([done = std::move(done), access] { done(access == MicrophoneAccess::allowed && hasInputDevice()); });
    return;
  }
  // One question even when several starts arrive before the answer.
  static std::vector<std::function<void(bool)>> waiting;
  waiting.push_back(std::move(done));
  if (waiting.size() > 1) return;
  installedAsker()([](bool allow) {
    UserDefaults::standard().set(QString::fromLatin1(kDefaultsKey),
                                 int(allow ? MicrophoneAccess::allowed : MicrophoneAccess::denied));
    auto callers = std::move(waiting);
    waiting.clear();
    onMain([callers = std::move(callers), allow] {
      const bool granted = allow && hasInputDevice();
      for (const auto &c : callers) c(granted);
    });
  });
}

// ---- the recorder ----

namespace {
bool &waveForced() {
  static bool forced = false;
  return forced;
}
std::optional<QByteArray> &preferredInput() {
  static std::optional<QByteArray> id;
  return id;
}
std::set<AudioRecorder *> &liveRecorders() {
  static std::set<AudioRecorder *> recorders;
  return recorders;
}

float decibels(float level) {
  return level > 0 ? 20.0f * std::log10(level) : -std::numeric_limits<float>::infinity();
}

constexpr int kTakeRate = 44100;

// WAV files are written here; the AAC encoder's end is awaited on a queue of
// its own, so a slow encoder never holds up a WAV take.
SerialQueue &waveQueue() {
  static SerialQueue queue(QStringLiteral("audio-take-files"));
  return queue;
}
SerialQueue &encoderQueue() {
  static SerialQueue queue(QStringLiteral("audio-take-encoder"));
  return queue;
}

// Writes one take's PCM into its file off the main thread. The file is open
// once open() returns; finish() hands everything still needed to the worker,
// so the writer itself may go right after it.
class TakeWriter {
 public:
  virtual ~TakeWriter() = default;
  // Empty when the file is open; otherwise why not.
  virtual QString open(const QString &path) = 0;
  // Main thread; returns at once.
  virtual void append(const QByteArray &pcm) = 0;
  // Completes the file; `done` runs later on the main thread with the error,
  // empty when the file is whole.
  virtual void finish(std::function<void(QString error)> done) = 0;
};

QByteArray waveHeader(quint32 dataBytes) {
  QByteArray h;
  auto le32 = [&h](quint32 v) { for (int i = 0; i < 4; ++i) h.append(char((v >> (8 * i)) & 0xff)); };
  auto le16 = [&h](quint16 v) { for (int i = 0; i < 2; ++i) h.append(char((v >> (8 * i)) & 0xff)); };
  h.append("RIFF");
  le32(36 + dataBytes);
  h.append("WAVEfmt ");
  le32(16);
  le16(1);  // PCM
  le16(1);  // mono
  le32(kTakeRate);
  le32(kTakeRate * 2);
  le16(2);
  le16(16);
  h.append("data");
  le32(dataBytes);
  return h;
}

class WaveWriter final : public TakeWriter {
  struct File {
    QFile file;
    quint32 dataBytes = 0;
    QString error;
  };
  std::shared_ptr<File> f_ = std::make_shared<File>();

 public:
  QString open(const QString &path) override {
    f_->file.setFileName(path);
    if (!f_->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return f_->file.errorString();
    f_->file.write(waveHeader(0));
    return {};
  }
  void append(const QByteArray &pcm) override {
    waveQueue().async([f = f_, pcm] {
      if (f->file.write(pcm) != pcm.size() && f->error.isEmpty()) f->error = f->file.errorString();
      f->dataBytes += quint32(pcm.size());
    });
  }
  void finish(std::function<void(QString)> done) override {
    waveQueue().async([f = f_, done = std::move(done)] {
      // The sizes are known only now.
      if (!f->file.seek(0) || f->file.write(waveHeader(f->dataBytes)) != 44) f->error = f->file.errorString();
      f->file.close();
      onMain([done, error = f->error] { done(error); });
    });
  }
};

// The media plugin's AAC encoder; its end is awaited off the main thread.
class AacWriter final : public TakeWriter {
  std::unique_ptr<media::Encoder> encoder_;

 public:
  explicit AacWriter(std::unique_ptr<media::Encoder> encoder) : encoder_(std::move(encoder)) {}
  QString open(const QString &path) override { return encoder_->open(path); }
  void append(const QByteArray &pcm) override { encoder_->append(pcm); }
  void finish(std::function<void(QString)> done) override {
    encoderQueue().async([encoder = std::shared_ptr<media::Encoder>(std::move(encoder_)), done = std::move(done)] {
      const QString error = encoder->close();
      onMain([done, error] { done(error); });
    });
  }
};

// The running take: the input it reads and the file it fills.
struct Take {
  std::unique_ptr<media::Microphone> microphone;
  QIODevice *input = nullptr;
  std::unique_ptr<TakeWriter> writer;
  QString path;
  qint64 frames = 0;
  float peak = 0;          // loudest level since the last tick
  bool heardInput = false;  // any samples since the last tick
  float lastPeak = 0;
  QElapsedTimer started;  // since the input was opened
};
SerialQueue &decodeQueue() {
  static SerialQueue queue(QStringLiteral("audio-peak"));
  return queue;
}
}  // namespace

struct AudioRecorder::Impl {
  QString folder;
  Take take;  // the running take
  std::unique_ptr<QTimer> timer;
  // Stopped takes whose file is still being completed.
  int unfinished = 0;
  std::vector<std::function<void()>> finishWaiters;
  // Hands-free state of the running take.
  bool heardSpeech = false;
  double lastLoudTime = 0;
  bool meteringUnavailable = false;
  std::shared_ptr<int> life = std::make_shared<int>(0);

  void resumeWaitersIfWritten() {
    if (unfinished > 0) return;
    auto waiters = std::move(finishWaiters);
    finishWaiters.clear();
    for (auto &w : waiters) w();
  }
  void stopTimer() {
    if (timer) timer->stop();
    // The timer may be stopped from inside its own tick.
    if (timer) timer.release()->deleteLater();
  }
  // Ends the input; the writer stays with the take.
  void closeInput() {
    take.microphone.reset();
    take.input = nullptr;
  }
  // Moves what the input holds into the take's file.
  void readInput() {
    if (!take.input || !take.writer) return;
    const QByteArray bytes = take.input->readAll();
    if (bytes.size() < 2) return;
    take.peak = std::max(take.peak, media::stack()->peak(bytes));
    take.heardInput = true;
    take.frames += bytes.size() / 2;
    take.writer->append(bytes);
  }
};

AudioRecorder &AudioRecorder::shared() {
  static auto *recorder = new AudioRecorder();  // kept for the life of the process
  return *recorder;
}

QString AudioRecorder::defaultFolder() { return Paths::documentsDir() + QStringLiteral("/ShingleAudio"); }

AudioRecorder::AudioRecorder(QString folder) : d_(std::make_unique<Impl>()) {
  d_->folder = std::move(folder);
  liveRecorders().insert(this);
}

AudioRecorder::~AudioRecorder() {
  liveRecorders().erase(this);
  d_->stopTimer();
  // A take that still runs is completed and kept, with nobody left to hear it.
  d_->readInput();
  d_->closeInput();
  if (d_->take.writer) d_->take.writer->finish([](const QString &) {});
  d_->take = Take{};
  d_->unfinished = 0;
  d_->resumeWaitersIfWritten();
}

TakeFormat AudioRecorder::takeFormat() {
  media::Stack *stack = media::stack();
  const bool aac = stack && stack->encodesAac();
  if (waveForced()) return TakeFormat::wave;
  if (!aac) logOnce(QStringLiteral("audio-recorder-aac"), QStringLiteral("No AAC encoder here; voice notes are WAV files"));
  return aac ? TakeFormat::mpeg4Aac : TakeFormat::wave;
}

void AudioRecorder::forceWaveForTesting(bool force) { waveForced() = force; }

void AudioRecorder::setPreferredInput(std::optional<QByteArray> deviceId) { preferredInput() = std::move(deviceId); }

namespace {
bool isSocket(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A PulseAudio (or PipeWire's Pulse) server is there to connect to: the one
// PULSE_SERVER names, else the session's in its runtime folder.
bool soundServerListens() {
  const QString named = qEnvironmentVariable("PULSE_SERVER");
  if (!named.isEmpty()) {
    if (!named.startsWith(QLatin1String("unix:")) && !named.startsWith(u'/')) return true;  // over the network: taken as there
    return isSocket(named.startsWith(u'/') ? named : named.mid(5));
  }
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && (isSocket(runtime + QStringLiteral("/pulse/native")) || isSocket(runtime + QStringLiteral("/pipewire-0")));
}
}  // namespace

std::optional<QString> AudioRecorder::missingInput() {
  if (hasInputDevice()) return std::nullopt;
  return missingInput(soundServerListens(), false);
}

std::optional<QString> AudioRecorder::missingInput(bool soundServerListens, bool microphoneListed) {
  if (!soundServerListens) return QString::fromUtf8(kNoSoundServerDescription);
  if (!microphoneListed) return QString::fromUtf8(kNoSourceDescription);
  return std::nullopt;
}

void AudioRecorder::announcePlaybackWillStart() {
  const std::vector<AudioRecorder *> recorders(liveRecorders().begin(), liveRecorders().end());
  for (AudioRecorder *r : recorders)
    if (liveRecorders().count(r) && r->isRecording.get()) r->stop();
}

void AudioRecorder::start() {
  std::weak_ptr<int> alive = d_->life;
  MicrophoneConsent::request([this, alive](bool granted) {
    if (alive.expired()) return;
    if (!granted) {
      // A refusal the tester chose is said as itself, whatever else is
      // missing; otherwise what is missing: without a sound server or a
      // source no answer to the question would record anything.
      const std::optional<QString> missing =
          MicrophoneConsent::stored() == MicrophoneAccess::denied ? std::nullopt : missingInput();
      errorMessage = missing ? QString::fromUtf8(kStartFailedPrefix) + *missing : QString::fromUtf8(kDeniedMessage);
      return;
    }
    beginTake();
  });
}

void AudioRecorder::beginTake() {
  // A take that still runs ends first, timer and all.
  if (d_->take.writer) stop();
  isRecording = true;
  errorMessage = std::nullopt;
  if (onRecordingWillStart) onRecordingWillStart();

  QDir().mkpath(d_->folder);
  const TakeFormat kind = takeFormat();
  const QString path = d_->folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                       (kind == TakeFormat::mpeg4Aac ? QStringLiteral(".m4a") : QStringLiteral(".wav"));

  auto fail = [this](const QString &description) {
    d_->closeInput();
    if (d_->take.writer) {
      d_->take.writer.reset();
      QFile::remove(d_->take.path);
    }
    d_->take = Take{};
    if (d_->timer) d_->timer->stop();
    errorMessage = QString::fromUtf8(kStartFailedPrefix) + description;
    isRecording = false;
  };
  media::Stack *stack = media::stack();
  const QFileInfo folderInfo(d_->folder);
  if (!hasInputDevice() || !folderInfo.isDir() || !folderInfo.isWritable()) {
    fail(QString::fromUtf8(kRefusedDescription));
    return;
  }
  d_->take.path = path;
  d_->take.writer = kind == TakeFormat::mpeg4Aac ? std::unique_ptr<TakeWriter>(std::make_unique<AacWriter>(stack->encoder()))
                                                 : std::unique_ptr<TakeWriter>(std::make_unique<WaveWriter>());
  if (const QString why = d_->take.writer->open(path); !why.isEmpty()) {
    logWarning(QStringLiteral("audio recorder: %1").arg(why));
    fail(why);
    return;
  }
  std::weak_ptr<int> alive = d_->life;
  // Qt's PulseAudio stream; the server converts from the input's own format.
  // A tenth of a second per delivery, as often as the meter ticks. Without it
  // the server may hand over seconds at once, and a take begins seconds late.
  // The input going away ends the take, and what it holds is kept.
  // An input that stops before any sound came never recorded: that is a
  // failure to say, not an empty take to keep.
  d_->take.microphone = stack->microphone(preferredInput(), kTakeRate * 2 / 10, [this, alive, fail] {
    if (alive.expired()) return;
    if (d_->take.writer && d_->take.frames == 0) fail(missingInput().value_or(QString::fromUtf8(kNoInputDescription)));
    else stop();
  });
  d_->take.input = d_->take.microphone ? d_->take.microphone->samples() : nullptr;
  if (!d_->take.input) {
    fail(QString::fromUtf8(kRefusedDescription));
    return;
  }
  QObject::connect(d_->take.input, &QIODevice::readyRead, d_->take.input, [this, alive] {
    if (!alive.expired()) d_->readInput();
  });

  recordingPath = path;
  recordingDuration = 0.0;
  didAutoStop = false;
  d_->heardSpeech = false;
  d_->lastLoudTime = 0;
  d_->meteringUnavailable = false;
  handsFreeMeteringFailed = false;
  handsFreeCountdown = std::nullopt;

  d_->take.started.start();
  d_->timer = std::make_unique<QTimer>();
  d_->timer->setInterval(int(kTickSeconds * 1000));
  QObject::connect(d_->timer.get(), &QTimer::timeout, [this, alive, fail] {
    if (alive.expired() || !d_->take.writer) return;
    d_->readInput();
    Take &take = d_->take;
    // Even a silent microphone delivers samples: none at all means the server
    // went, or kept only sources that are no microphone, or the one it lists is stuck.
    if (take.frames == 0 && take.started.elapsed() >= qint64(kNoInputSeconds * 1000)) {
      logWarning(QStringLiteral("audio recorder: no samples in %1 s").arg(kNoInputSeconds));
      fail(missingInput().value_or(QString::fromUtf8(kNoInputDescription)));
      return;
    }
    // A tick between two deliveries of the input repeats the last reading.
    if (take.heardInput) take.lastPeak = take.peak;
    take.peak = 0;
    take.heardInput = false;
    meteringTick(double(take.frames) / kTakeRate, decibels(take.lastPeak));
  });
  d_->timer->start();
}

void AudioRecorder::meteringTick(double t, float peak) {
  if (std::trunc(t) != std::trunc(recordingDuration.get())) recordingDuration = t;
  handsFreeEvaluation(t, peak);
}

void AudioRecorder::markMeteringUnavailable() {
  d_->meteringUnavailable = true;
  if (!handsFreeMeteringFailed.get()) {
    handsFreeMeteringFailed = true;
    handsFreeCountdown = std::nullopt;
  }
}

void AudioRecorder::handsFreeEvaluation(double t, float peak) {
  if (!autoStopOnSilence || !isRecording.get()) return;
  if (t >= kHandsFreeCap) {
    stop();
    didAutoStop = true;
    return;
  }
  if (t <= kHandsFreeGrace) return;
  if (peak <= kMeteringFailureLevel) markMeteringUnavailable();
  if (d_->meteringUnavailable) return;
  if (peak >= kSpeechLevel) {
    d_->heardSpeech = true;
    d_->lastLoudTime = t;
  }
  const double silence = t - d_->lastLoudTime;
  double limit = handsFreeTrailingSilenceProvider ? handsFreeTrailingSilenceProvider() : kDefaultTrailingSilence;
  if (!d_->heardSpeech) limit = kNoSpeechLimit;
  std::optional<int> countdown;
  if (d_->heardSpeech) countdown = std::max(0, int(std::ceil(limit - silence)));
  if (countdown != handsFreeCountdown.get()) handsFreeCountdown = countdown;
  if (silence >= limit) {
    stop();
    didAutoStop = true;
  }
}

void AudioRecorder::stop() {
  double t = 0;
  if (d_->take.writer) {
    d_->readInput();
    t = double(d_->take.frames) / kTakeRate;
    d_->closeInput();
    // The file is completed after stop() returns; takeWritten() waits for it.
    ++d_->unfinished;
    std::weak_ptr<int> alive = d_->life;
    d_->take.writer->finish([this, alive, path = d_->take.path](const QString &error) {
      if (!error.isEmpty()) logWarning(QStringLiteral("audio recorder: %1: %2").arg(path, error));
      if (alive.expired()) return;
      --d_->unfinished;
      d_->resumeWaitersIfWritten();
    });
    d_->take = Take{};
  }
  d_->stopTimer();
  isRecording = false;
  handsFreeCountdown = std::nullopt;
  if (t > 0) recordingDuration = t;
  if (onRecordingDidStop) onRecordingDidStop();
}

void AudioRecorder::discard() {
  if (isRecording.get()) stop();
  // A file still being completed stays open in its writer: removed now, it
  // never comes back.
  if (const auto path = recordingPath.get()) QFile::remove(*path);
  recordingPath = std::nullopt;
  recordingDuration = 0.0;
  errorMessage = std::nullopt;
}

QCoro::Task<> AudioRecorder::takeWritten() {
  struct Awaiter {
    Impl *d;
    bool await_ready() const { return d->unfinished == 0; }
    void await_suspend(std::coroutine_handle<> h) {
      d->finishWaiters.push_back([h] { onMain([h] { h.resume(); }); });
    }
    void await_resume() {}
  };
  co_await Awaiter{d_.get()};
}

QCoro::Task<bool> AudioRecorder::isSilentTake() {
  if (isRecording.get()) co_return false;
  const auto path = recordingPath.get();
  if (!path || recordingDuration.get() < kSilentTakeMinimum) co_return false;
  const QString file = *path;
  co_await takeWritten();
  const std::optional<float> peak = co_await filePeakDecibels(file);
  co_return peak && *peak < kSilentTakeLevel;
}

QCoro::Task<std::optional<float>> AudioRecorder::filePeakDecibels(QString path) {
  media::Stack *stack = media::stack();
  if (!stack) co_return std::nullopt;
  stack->startDecoding();
  std::function<std::optional<float>()> work = [stack, path] { return stack->filePeakDecibels(path); };
  co_return co_await runOn(decodeQueue(), std::move(work));
}

QString AudioRecorder::durationText() const { return durationText(recordingDuration.get()); }

QString AudioRecorder::durationText(double seconds) {
  const long long s = (long long)std::trunc(seconds);
  return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

}  // namespace platform
