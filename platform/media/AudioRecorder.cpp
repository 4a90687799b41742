#include "AudioRecorder.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <limits>
#include <set>

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaults.h"

namespace platform {

// ---- consent ----

namespace {
MicrophoneConsent::Asker &installedAsker() {
  static MicrophoneConsent::Asker asker;
  return asker;
}
bool hasInputDevice() { return !QMediaDevices::audioInputs().isEmpty(); }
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
QAudioDevice inputDevice() {
  if (preferredInput())
    for (const QAudioDevice &d : QMediaDevices::audioInputs())
      if (d.id() == *preferredInput()) return d;
  return QMediaDevices::defaultAudioInput();
}
std::set<AudioRecorder *> &liveRecorders() {
  static std::set<AudioRecorder *> recorders;
  return recorders;
}

// Peak of interleaved samples in `bytes`, as a level between 0 and 1.
float bufferPeak(const QAudioFormat &format, const char *bytes, qsizetype length) {
  const int step = format.bytesPerSample();
  if (step <= 0) return 0;
  float peak = 0;
  for (qsizetype i = 0; i + step <= length; i += step)
    peak = std::max(peak, std::fabs(format.normalizedSampleValue(bytes + i)));
  return peak;
}

float decibels(float level) {
  return level > 0 ? 20.0f * std::log10(level) : -std::numeric_limits<float>::infinity();
}

// Decodes the whole file on the calling (worker) thread with a loop of its own.
std::optional<float> decodePeak(const QString &path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QAudioDecoder decoder;
  // Without a format asked for, the AAC decoder's planar samples stall Qt's pipeline.
  QAudioFormat wanted;
  wanted.setSampleFormat(QAudioFormat::Float);
  wanted.setSampleRate(44100);
  wanted.setChannelCount(1);
  decoder.setAudioFormat(wanted);
  float peak = 0;
  bool failed = false;
  qint64 frames = 0;
  QEventLoop loop;
  QObject::connect(&decoder, &QAudioDecoder::bufferReady, [&] {
    while (decoder.bufferAvailable()) {
      const QAudioBuffer buffer = decoder.read();
      if (!buffer.isValid()) continue;
      frames += buffer.frameCount();
      peak = std::max(peak, bufferPeak(buffer.format(), buffer.constData<char>(), buffer.byteCount()));
    }
  });
  QObject::connect(&decoder, &QAudioDecoder::finished, &loop, &QEventLoop::quit);
  QObject::connect(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), [&](QAudioDecoder::Error) {
    failed = true;
    loop.quit();
  });
  // Only a decoder that hangs ends here; a take of minutes decodes in well under this.
  QTimer::singleShot(120000, &loop, [&] {
    failed = true;
    loop.quit();
  });
  decoder.setSource(QUrl::fromLocalFile(path));
  decoder.start();
  if (decoder.error() != QAudioDecoder::NoError) return std::nullopt;
  loop.exec();
  decoder.stop();
  if (failed || frames == 0) return std::nullopt;
  return decibels(peak);
}

// One take's capture session; it owns the take's input and recorder. A take
// may be let go from inside one of its own signals: never delete it there.
struct Take {
  std::unique_ptr<QMediaCaptureSession> session;
  QMediaRecorder *recorder = nullptr;
};
void letGo(Take &take) {
  if (!take.session) return;
  QObject::disconnect(take.recorder, nullptr, nullptr, nullptr);
  take.recorder = nullptr;
  take.session.release()->deleteLater();
}
template <class T>
void letGo(std::unique_ptr<T> &object) {
  if (object) object.release()->deleteLater();
}

// GStreamer's libav AAC encoder comes with no rank, so neither Qt's list of
// encoders nor its encoding bins would choose it. Raised once, before Qt
// reads the list (the recorder's first use).
void offerAacEncoder() {
  static const bool done = [] {
    gst_init(nullptr, nullptr);
    if (GstPluginFeature *feature = gst_registry_lookup_feature(gst_registry_get(), "avenc_aac")) {
      if (gst_plugin_feature_get_rank(feature) < GST_RANK_MARGINAL)
        gst_plugin_feature_set_rank(feature, GST_RANK_MARGINAL);
      gst_object_unref(feature);
    }
    return true;
  }();
  (void)done;
}

SerialQueue &decodeQueue() {
  static SerialQueue queue(QStringLiteral("audio-peak"));
  return queue;
}
}  // namespace

struct AudioRecorder::Impl {
  QString folder;
  Take take;  // the running take
  std::unique_ptr<QAudioSource> meter;
  QIODevice *meterDevice = nullptr;
  float meterPeak = 0;  // loudest level since the last tick
  std::unique_ptr<QTimer> timer;
  bool reachedRecording = false;
  // Takes told to stop whose file is still being written.
  std::vector<Take> finishing;
  std::vector<std::function<void()>> finishWaiters;
  // Hands-free state of the running take.
  bool heardSpeech = false;
  double lastLoudTime = 0;
  bool meteringUnavailable = false;
  std::shared_ptr<int> life = std::make_shared<int>(0);

  void resumeWaitersIfWritten() {
    if (!finishing.empty()) return;
    auto waiters = std::move(finishWaiters);
    finishWaiters.clear();
    for (auto &w : waiters) w();
  }
  void stopMeter() {
    if (meter) meter->stop();
    letGo(meter);
    meterDevice = nullptr;
    if (timer) timer->stop();
    letGo(timer);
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
  offerAacEncoder();
}

AudioRecorder::~AudioRecorder() {
  liveRecorders().erase(this);
  d_->stopMeter();
  if (d_->take.recorder) d_->take.recorder->stop();
  letGo(d_->take);
  for (auto &t : d_->finishing) letGo(t);
  d_->finishing.clear();
  d_->resumeWaitersIfWritten();
}

TakeFormat AudioRecorder::takeFormat() {
  offerAacEncoder();
  if (waveForced()) return TakeFormat::wave;
  const bool aac = QMediaFormat(QMediaFormat::Mpeg4Audio)
                       .supportedAudioCodecs(QMediaFormat::Encode)
                       .contains(QMediaFormat::AudioCodec::AAC);
  if (!aac) logOnce(QStringLiteral("audio-recorder-aac"), QStringLiteral("No AAC encoder here; voice notes are WAV files"));
  return aac ? TakeFormat::mpeg4Aac : TakeFormat::wave;
}

void AudioRecorder::forceWaveForTesting(bool force) { waveForced() = force; }

void AudioRecorder::setPreferredInput(std::optional<QByteArray> deviceId) { preferredInput() = std::move(deviceId); }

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
      errorMessage = QString::fromUtf8(kDeniedMessage);
      return;
    }
    // A take that still runs ends first, timer and all; the next one opens
    // the input once the last file is written (two pipelines on one input
    // start slowly).
    if (d_->take.session) stop();
    if (d_->finishing.empty()) {
      beginTake();
      return;
    }
    d_->finishWaiters.push_back([this, alive] {
      onMain([this, alive] {
        if (!alive.expired()) beginTake();
      });
    });
  });
}

void AudioRecorder::beginTake() {
  if (d_->take.session) stop();
  isRecording = true;
  errorMessage = std::nullopt;
  if (onRecordingWillStart) onRecordingWillStart();

  QDir().mkpath(d_->folder);
  const TakeFormat kind = takeFormat();
  const QString path = d_->folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                       (kind == TakeFormat::mpeg4Aac ? QStringLiteral(".m4a") : QStringLiteral(".wav"));

  const QAudioDevice device = inputDevice();
  auto fail = [this](const QString &description) {
    letGo(d_->take);
    d_->stopMeter();
    errorMessage = QString::fromUtf8(kStartFailedPrefix) + description;
    isRecording = false;
  };
  const QFileInfo folderInfo(d_->folder);
  if (device.isNull() || !folderInfo.isDir() || !folderInfo.isWritable()) {
    fail(QString::fromUtf8(kRefusedDescription));
    return;
  }

  Take take;
  take.session = std::make_unique<QMediaCaptureSession>();
  auto *input = new QAudioInput(device, take.session.get());
  auto *recorder = new QMediaRecorder(take.session.get());
  take.recorder = recorder;
  QMediaFormat format(kind == TakeFormat::mpeg4Aac ? QMediaFormat::Mpeg4Audio : QMediaFormat::Wave);
  format.setAudioCodec(kind == TakeFormat::mpeg4Aac ? QMediaFormat::AudioCodec::AAC : QMediaFormat::AudioCodec::Wave);
  recorder->setMediaFormat(format);
  recorder->setAudioSampleRate(44100);
  recorder->setAudioChannelCount(1);
  recorder->setQuality(QMediaRecorder::NormalQuality);
  recorder->setEncodingMode(QMediaRecorder::ConstantQualityEncoding);
  recorder->setOutputLocation(QUrl::fromLocalFile(path));
  take.session->setRecorder(recorder);
  // The input last: the capture pipeline starts when it gets one.
  take.session->setAudioInput(input);
  d_->reachedRecording = false;

  std::weak_ptr<int> alive = d_->life;
  QObject::connect(recorder, &QMediaRecorder::recorderStateChanged, recorder,
                   [this, alive, recorder, device](QMediaRecorder::RecorderState state) {
    if (alive.expired()) return;
    if (state == QMediaRecorder::RecordingState && d_->take.recorder == recorder) {
      d_->reachedRecording = true;
      // Only hands-free mode reads the level.
      if (autoStopOnSilence) startMeter(device);
    }
    if (state != QMediaRecorder::StoppedState) return;
    // The file is complete: the take that wrote it may go.
    auto it = std::find_if(d_->finishing.begin(), d_->finishing.end(),
                           [recorder](const Take &t) { return t.recorder == recorder; });
    if (it != d_->finishing.end()) {
      // Waiters go on once the session is gone too: a new take on the same
      // input stalls while the old pipeline is being torn down.
      QObject::connect(it->session.get(), &QObject::destroyed, [this, alive] {
        if (!alive.expired()) d_->resumeWaitersIfWritten();
      });
      letGo(*it);
      d_->finishing.erase(it);
    } else if (d_->take.recorder == recorder) {
      // Ended by itself (the input went away): the take is over.
      stop();
    }
  });
  QObject::connect(recorder, &QMediaRecorder::errorOccurred, recorder,
                   [this, alive, recorder, fail](QMediaRecorder::Error, const QString &text) {
    if (alive.expired() || d_->take.recorder != recorder) return;
    logWarning(QStringLiteral("audio recorder: %1").arg(text));
    if (!d_->reachedRecording) {
      // The input never opened: the start failed.
      fail(QString::fromUtf8(kRefusedDescription));
      return;
    }
    stop();
    errorMessage = QString::fromUtf8(kStartFailedPrefix) + text;
  });

  d_->take = std::move(take);
  recorder->record();
  if (recorder->error() != QMediaRecorder::NoError) {
    const QString text = recorder->errorString();
    fail(text.isEmpty() ? QString::fromUtf8(kRefusedDescription) : text);
    return;
  }

  isRecording = true;
  recordingPath = path;
  recordingDuration = 0.0;
  didAutoStop = false;
  d_->heardSpeech = false;
  d_->lastLoudTime = 0;
  d_->meteringUnavailable = false;
  handsFreeMeteringFailed = false;
  handsFreeCountdown = std::nullopt;

  d_->timer = std::make_unique<QTimer>();
  d_->timer->setInterval(int(kTickSeconds * 1000));
  QObject::connect(d_->timer.get(), &QTimer::timeout, [this, alive] {
    if (alive.expired() || !d_->take.recorder) return;
    const float peak = d_->meterDevice ? decibels(d_->meterPeak) : kMeteringFailureLevel;
    d_->meterPeak = 0;
    meteringTick(double(d_->take.recorder->duration()) / 1000.0, peak);
  });
  d_->timer->start();
}

// The level meter listens to the same input. Opened once the recorder runs,
// and only for hands-free mode: beside GStreamer's stream on one PulseAudio
// input, Qt's stream now and then keeps a following take from starting.
void AudioRecorder::startMeter(const QAudioDevice &device) {
  if (d_->meter) return;
  QAudioFormat meterFormat;
  meterFormat.setSampleRate(44100);
  meterFormat.setChannelCount(1);
  meterFormat.setSampleFormat(QAudioFormat::Int16);
  d_->meter = std::make_unique<QAudioSource>(device, meterFormat);
  d_->meterPeak = 0;
  d_->meterDevice = d_->meter->start();
  if (!d_->meterDevice) return;
  std::weak_ptr<int> alive = d_->life;
  QObject::connect(d_->meterDevice, &QIODevice::readyRead, d_->meterDevice, [this, alive] {
    if (alive.expired() || !d_->meterDevice) return;
    const QByteArray bytes = d_->meterDevice->readAll();
    d_->meterPeak = std::max(d_->meterPeak, bufferPeak(d_->meter->format(), bytes.constData(), bytes.size()));
  });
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
  if (QMediaRecorder *recorder = d_->take.recorder) {
    t = double(recorder->duration()) / 1000.0;
    // Writing the file ends after stop() returns; the take stays until then.
    if (recorder->recorderState() != QMediaRecorder::StoppedState) {
      d_->finishing.push_back(std::move(d_->take));
      d_->take = Take{};
      recorder->stop();
    } else {
      letGo(d_->take);
    }
  }
  d_->stopMeter();
  isRecording = false;
  handsFreeCountdown = std::nullopt;
  if (t > 0) recordingDuration = t;
  if (onRecordingDidStop) onRecordingDidStop();
}

void AudioRecorder::discard() {
  if (isRecording.get()) stop();
  if (const auto path = recordingPath.get()) {
    // A take still being written would bring the file back: cut it loose first.
    for (auto &t : d_->finishing) {
      if (t.recorder) t.recorder->stop();
      letGo(t);
    }
    d_->finishing.clear();
    d_->resumeWaitersIfWritten();
    QFile::remove(*path);
  }
  recordingPath = std::nullopt;
  recordingDuration = 0.0;
  errorMessage = std::nullopt;
}

QCoro::Task<> AudioRecorder::takeWritten() {
  struct Awaiter {
    Impl *d;
    bool await_ready() const { return d->finishing.empty(); }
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
  std::function<std::optional<float>()> work = std::bind(&decodePeak, path);
  co_return co_await runOn(decodeQueue(), std::move(work));
}

QString AudioRecorder::durationText() const { return durationText(recordingDuration.get()); }

QString AudioRecorder::durationText(double seconds) {
  const long long s = (long long)std::trunc(seconds);
  return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

}  // namespace platform
