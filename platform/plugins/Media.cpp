// The media plugin: QtMultimedia (through its GStreamer back end and the sound
// server) and GStreamer pipelines of our own, for the media layer's classes
// (platform/media/MediaStack.h) and the alert sounds (SoundPlayer's back end).
// Opened the first time any of them is asked for.
#include "platform/core/Log.h"
#include "platform/media/MediaStack.h"
#include "platform/system/SoundPlayer.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cmath>
#include <limits>
#include <map>

namespace platform::media {
namespace {

constexpr int kTakeRate = 44100;

// ---- clips and loops ----

class PlayerClip final : public Clip {
  QMediaPlayer player_;
  QAudioOutput output_;
  std::function<void(bool)> finished_;
  bool reported_ = false;

  void report(bool ok) {
    if (std::exchange(reported_, true)) return;
    if (finished_) finished_(ok);
  }

 public:
  PlayerClip(const QUrl &file, std::function<void(bool)> finished) : finished_(std::move(finished)) {
    player_.setAudioOutput(&output_);
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia) report(true);
      if (status == QMediaPlayer::InvalidMedia) report(false);
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error error, const QString &) {
      if (error != QMediaPlayer::NoError) report(false);
    });
    player_.setSource(file);
  }
  ~PlayerClip() override {
    finished_ = nullptr;
    player_.stop();
  }
  void play() override {
    reported_ = false;
    player_.play();
  }
  void stop() override {
    reported_ = true;  // a stop is not the clip's end
    player_.stop();
  }
  bool isPlaying() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }
  double seconds() const override { return double(player_.position()) / 1000.0; }
};

class PlayerLoop final : public VideoLoop {
  std::function<void(const QImage &)> onFrame_;
  std::function<void(const QString &)> onError_;
  QMediaPlayer player_;
  QVideoSink sink_;

 public:
  PlayerLoop(std::function<void(const QImage &)> onFrame, std::function<void(const QString &)> onError)
      : onFrame_(std::move(onFrame)), onError_(std::move(onError)) {
    player_.setVideoSink(&sink_);
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame &frame) {
      if (onFrame_ && frame.isValid()) onFrame_(frame.toImage());
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_,
                     [this](QMediaPlayer::Error error, const QString &message) {
                       if (error == QMediaPlayer::NoError) return;
                       logOnce(QStringLiteral("looping-video-error"),
                               QStringLiteral("Backdrop video: ") + message);
                       if (onError_) onError_(message);
                     });
  }
  // Qt's GStreamer player keeps its decoder's pad signals connected until the
  // pipeline goes, and its video output (a child destroyed after the player)
  // holds the pipeline's last reference: the decoder's pads, removed then,
  // call back into the player already destroyed. Dropping the source while the
  // player is whole takes the decoder out of the pipeline first.
  ~PlayerLoop() override {
    QObject::disconnect(&sink_, nullptr, nullptr, nullptr);
    QObject::disconnect(&player_, &QMediaPlayer::errorOccurred, nullptr, nullptr);
    onFrame_ = nullptr;
    onError_ = nullptr;
    player_.stop();
    player_.setSource(QUrl());
    player_.setVideoSink(nullptr);
  }
  void setSource(const QUrl &file) override {
    player_.setLoops(QMediaPlayer::Infinite);
    player_.setSource(file);
  }
  bool isPlaying() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }
  void play() override { player_.play(); }
  void pause() override { player_.pause(); }
};

// ---- a movie's frames ----

// Decoded frames come out upright and as 32-bit RGB. The sink holds one frame:
// no queue of decoded pictures builds up behind a seek.
constexpr const char *kFramePipeline =
    "filesrc name=src ! decodebin max-size-buffers=4 ! videoconvert ! videoflip video-direction=auto ! "
    "video/x-raw,format=BGRx ! appsink name=sink sync=false max-buffers=1 enable-last-sample=false";

GstClockTime nanoseconds(std::chrono::milliseconds d) { return GstClockTime(d.count()) * GST_MSECOND; }

// The pipeline's first error, in GStreamer's words.
QString busError(GstElement *pipeline) {
  GstBus *bus = gst_element_get_bus(pipeline);
  GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  gst_object_unref(bus);
  if (!message) return {};
  GError *error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  QString text = error ? QString::fromUtf8(error->message) : QString();
  g_clear_error(&error);
  gst_message_unref(message);
  return text;
}

// A few frames after each seek gain nothing from a decoder thread per core,
// and each such thread holds frames of its own.
void oneDecoderThread(GstBin *, GstBin *, GstElement *element, gpointer) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
    g_object_set(element, "max-threads", 1, nullptr);
}

QImage imageOf(GstSample *sample) {
  GstVideoInfo info;
  GstCaps *caps = gst_sample_get_caps(sample);
  GstBuffer *buffer = gst_sample_get_buffer(sample);
  if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return {};
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return {};
  // videoconvert writes the padding byte as 0xff, as RGB32 wants it.
  const QImage image(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_FRAME_WIDTH(&frame),
                     GST_VIDEO_FRAME_HEIGHT(&frame), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
  QImage copy = image.copy();
  gst_video_frame_unmap(&frame);
  return copy;
}

class SeekingDecoder final : public MovieDecoder {
  GstElement *pipeline_ = nullptr;
  GstElement *sink_ = nullptr;
  std::optional<double> duration_;
  // The sink's paused frame stands at `prerollAt_` and has not been taken yet.
  bool prerollWaiting_ = false;
  double prerollAt_ = 0;

  void close() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(sink_);
    gst_object_unref(pipeline_);
    pipeline_ = sink_ = nullptr;
    duration_.reset();
    prerollWaiting_ = false;
  }

 public:
  ~SeekingDecoder() override { close(); }

  std::optional<QString> open(const QString &path) override {
    close();
    static const bool initialised = gst_init_check(nullptr, nullptr, nullptr);
    if (!initialised) return QStringLiteral("The recording could not be opened.");
    GError *error = nullptr;
    pipeline_ = gst_parse_launch(kFramePipeline, &error);
    if (!pipeline_ || error) {
      const QString text = error ? QString::fromUtf8(error->message) : QString();
      g_clear_error(&error);
      if (pipeline_) gst_object_unref(pipeline_);
      pipeline_ = nullptr;
      return text.isEmpty() ? QStringLiteral("The recording could not be opened.") : text;
    }
    g_signal_connect(pipeline_, "deep-element-added", G_CALLBACK(oneDecoderThread), nullptr);
    sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline_), "src");
    g_object_set(src, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(src);

    GstStateChangeReturn state = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    if (state != GST_STATE_CHANGE_FAILURE)
      state = gst_element_get_state(pipeline_, nullptr, nullptr, nanoseconds(std::chrono::seconds(15)));
    if (state != GST_STATE_CHANGE_SUCCESS && state != GST_STATE_CHANGE_NO_PREROLL) {
      QString text = busError(pipeline_);
      if (state == GST_STATE_CHANGE_ASYNC) text = QStringLiteral("The recording took too long to open.");
      close();
      return text.isEmpty() ? QStringLiteral("The recording could not be opened.") : text;
    }
    gint64 length = 0;
    if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &length) && length > 0 &&
        GstClockTime(length) != GST_CLOCK_TIME_NONE)
      duration_ = double(length) / double(GST_SECOND);
    prerollWaiting_ = true;
    prerollAt_ = 0;
    return std::nullopt;
  }

  std::optional<double> duration() const override { return duration_; }

  QImage frameAt(double seconds, std::chrono::milliseconds timeout) override {
    if (!pipeline_) return {};
    seconds = std::max(0.0, seconds);
    // Opening already stopped on the first frame: no seek for it.
    if (!prerollWaiting_ || std::abs(seconds - prerollAt_) > 0.0005) {
      // Accurate: decoded from the key frame before, handed over from the exact time.
      const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
      prerollWaiting_ = false;
      if (!gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, flags, gint64(std::llround(seconds * GST_SECOND))))
        return {};
      if (gst_element_get_state(pipeline_, nullptr, nullptr, nanoseconds(timeout)) != GST_STATE_CHANGE_SUCCESS)
        return {};
      prerollAt_ = seconds;
    }
    prerollWaiting_ = false;
    GstSample *sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink_), nanoseconds(timeout));
    if (!sample) return {};
    QImage image = imageOf(sample);
    gst_sample_unref(sample);
    return image;
  }
};

// ---- takes ----

// What the input is asked for and the take's file holds: 16-bit mono at 44.1 kHz.
QAudioFormat takePcmFormat() {
  QAudioFormat format;
  format.setSampleRate(kTakeRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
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

class SourceMicrophone final : public Microphone {
  std::unique_ptr<QAudioSource> source_;
  QIODevice *samples_ = nullptr;

 public:
  SourceMicrophone(const QAudioDevice &device, int bufferBytes, std::function<void()> failed)
      : source_(std::make_unique<QAudioSource>(device, takePcmFormat())) {
    source_->setBufferSize(bufferBytes);
    samples_ = source_->start();
    QAudioSource *source = source_.get();
    QObject::connect(source, &QAudioSource::stateChanged, source, [source, failed = std::move(failed)](QAudio::State state) {
      if (state == QAudio::StoppedState && source->error() != QAudio::NoError) {
        logWarning(QStringLiteral("audio recorder: the input stopped (error %1)").arg(int(source->error())));
        failed();
      }
    });
  }
  // May be let go from inside one of the source's own signals: never deleted there.
  ~SourceMicrophone() override {
    if (samples_) QObject::disconnect(samples_, nullptr, nullptr, nullptr);
    QObject::disconnect(source_.get(), nullptr, nullptr, nullptr);
    source_->stop();
    source_.release()->deleteLater();
  }
  QIODevice *samples() override { return samples_; }
};

// appsrc → audioconvert → avenc_aac → mp4mux → filesink: a pipeline of our
// own with no live source, so nothing in it waits on a clock or the sound
// server; buffers carry their own times.
class AacEncoder final : public Encoder {
  GstElement *pipeline_ = nullptr;
  GstElement *source_ = nullptr;
  quint64 frames_ = 0;

  static QString waitForEnd(GstElement *pipeline, GstClockTime wait) {
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(bus, wait, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    QString text;
    if (!message) {
      text = QStringLiteral("the encoder did not finish");
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError *error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      text = QString::fromUtf8(error ? error->message : "encoder error");
      if (error) g_error_free(error);
    }
    if (message) gst_message_unref(message);
    return text;
  }
  void release() {
    if (source_) gst_object_unref(std::exchange(source_, nullptr));
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(std::exchange(pipeline_, nullptr));
  }

 public:
  ~AacEncoder() override { release(); }
  QString open(const QString &path) override {
    GError *error = nullptr;
    pipeline_ = gst_parse_launch(
        "appsrc name=pcm format=time max-bytes=0 "
        "caps=audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=1 "
        "! audioconvert ! avenc_aac ! mp4mux ! filesink name=file",
        &error);
    if (!pipeline_ || error) {
      const QString text = QString::fromUtf8(error ? error->message : "no encoder");
      if (error) g_error_free(error);
      return text;
    }
    source_ = gst_bin_get_by_name(GST_BIN(pipeline_), "pcm");
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline_), "file");
    g_object_set(sink, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(sink);
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return waitForEnd(pipeline_, 0);
    return {};
  }
  void append(const QByteArray &pcm) override {
    const quint64 frames = quint64(pcm.size()) / 2;
    GstBuffer *buffer = gst_buffer_new_memdup(pcm.constData(), gsize(pcm.size()));
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(frames_, GST_SECOND, kTakeRate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(frames, GST_SECOND, kTakeRate);
    frames_ += frames;
    gst_app_src_push_buffer(GST_APP_SRC(source_), buffer);
  }
  QString close() override {
    gst_app_src_end_of_stream(GST_APP_SRC(source_));
    // Minutes of audio encode in seconds; only a broken encoder takes this long.
    const QString error = waitForEnd(pipeline_, 60 * GST_SECOND);
    release();
    return error;
  }
};

float decibels(float level) {
  return level > 0 ? 20.0f * std::log10(level) : -std::numeric_limits<float>::infinity();
}

// Decodes the whole file on the calling (worker) thread with a loop of its own.
std::optional<float> decodePeak(const QString &path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  // The loop first: it gives this thread its own GLib context, so the
  // decoder's GStreamer bus watch is served here. Made after the decoder, the
  // thread's first decode watched its bus from the main thread, which could
  // call into the decoder while this thread destroyed it.
  QEventLoop loop;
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

// GStreamer's libav AAC encoder comes with no rank, so neither Qt's list of
// encoders nor its encoding bins would choose it; the camera's recordings go
// through those. Raised once, before Qt reads the list.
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

// ---- played samples ----

class SinkPlayback final : public PcmPlayback {
  QBuffer buffer_;
  std::unique_ptr<QAudioSink> sink_;

 public:
  SinkPlayback(QByteArray pcm, const QAudioFormat &format, std::function<void(bool)> ended) {
    buffer_.setData(std::move(pcm));
    buffer_.open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    QAudioSink *sink = sink_.get();
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink, ended = std::move(ended)](QAudio::State state) {
      if (state == QAudio::ActiveState) return;
      // Idle: every sample was played. Stopped here: the output failed.
      const bool failed = state != QAudio::IdleState || sink->error() != QAudio::NoError;
      QObject::disconnect(sink, nullptr, nullptr, nullptr);
      ended(failed);
    });
    sink_->start(&buffer_);
  }
  ~SinkPlayback() override {
    QObject::disconnect(sink_.get(), nullptr, nullptr, nullptr);
    sink_->stop();
  }
};

// ---- the stack ----

class QtStack final : public Stack {
 public:
  bool hasAudioInput() override { return !QMediaDevices::audioInputs().isEmpty(); }
  bool hasAudioOutput() override { return !QMediaDevices::audioOutputs().isEmpty(); }
  std::unique_ptr<Clip> clip(const QUrl &file, std::function<void(bool)> finished) override {
    return std::make_unique<PlayerClip>(file, std::move(finished));
  }
  bool decodesMp4H264() override {
    // Asked of GStreamer itself: Qt 6.4's list of decodable formats leaves MP4
    // out on GStreamer (its caps for the container name a variant qtdemux does
    // not), though the player plays it.
    static const bool decodes = [] {
      if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
      GstElementFactory *demuxer = gst_element_factory_find("qtdemux");
      if (!demuxer) return false;
      gst_object_unref(demuxer);
      GstCaps *h264 = gst_caps_from_string("video/x-h264");
      GList *decoders = gst_element_factory_list_get_elements(
          GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_MARGINAL);
      GList *fit = gst_element_factory_list_filter(decoders, h264, GST_PAD_SINK, FALSE);
      const bool any = fit != nullptr;
      gst_plugin_feature_list_free(fit);
      gst_plugin_feature_list_free(decoders);
      gst_caps_unref(h264);
      return any;
    }();
    return decodes;
  }
  std::unique_ptr<VideoLoop> videoLoop(std::function<void(const QImage &)> onFrame,
                                       std::function<void(const QString &)> onError) override {
    return std::make_unique<PlayerLoop>(std::move(onFrame), std::move(onError));
  }
  std::unique_ptr<MovieDecoder> movieDecoder() override { return std::make_unique<SeekingDecoder>(); }
  std::unique_ptr<Microphone> microphone(const std::optional<QByteArray> &preferred, int bufferBytes,
                                         std::function<void()> failed) override {
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (preferred)
      for (const QAudioDevice &d : QMediaDevices::audioInputs())
        if (d.id() == *preferred) device = d;
    if (device.isNull()) return nullptr;
    return std::make_unique<SourceMicrophone>(device, bufferBytes, std::move(failed));
  }
  float peak(const QByteArray &pcm) override { return bufferPeak(takePcmFormat(), pcm.constData(), pcm.size()); }
  bool encodesAac() override {
    offerAacEncoder();
    static const bool aac = [] {
      for (const char *name : {"appsrc", "audioconvert", "avenc_aac", "mp4mux", "filesink"}) {
        GstElementFactory *factory = gst_element_factory_find(name);
        if (!factory) return false;
        gst_object_unref(factory);
      }
      return true;
    }();
    return aac;
  }
  std::unique_ptr<Encoder> encoder() override { return std::make_unique<AacEncoder>(); }
  void startDecoding() override {
    // Qt's media layer starts here, on the main thread, and watches its devices
    // from the main loop; started by the worker's first decoder, it would watch
    // them from a loop that runs only while a file decodes.
    static const bool started = !QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty();
    (void)started;
  }
  std::optional<float> filePeakDecibels(const QString &path) override { return decodePeak(path); }
  std::unique_ptr<PcmPlayback> play(QByteArray pcm, int rate, int channels, std::function<void(bool)> ended) override {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return std::make_unique<SinkPlayback>(std::move(pcm), format, std::move(ended));
  }
};

// One effect per sound, kept loaded: the first play decodes the file, later ones start at once.
class EffectBackend final : public SoundPlayer::Backend {
 public:
  void play(const QUrl &sound, bool loops) override {
    QSoundEffect &e = effect(sound);
    e.setLoopCount(loops ? QSoundEffect::Infinite : 1);
    e.play();
  }
  void stop(const QUrl &sound) override {
    const auto it = effects_.find(sound.toString());
    if (it != effects_.end()) it->second->stop();
  }

 private:
  QSoundEffect &effect(const QUrl &sound) {
    auto &slot = effects_[sound.toString()];
    if (!slot) {
      slot = std::make_unique<QSoundEffect>();
      QSoundEffect *e = slot.get();
      QObject::connect(e, &QSoundEffect::statusChanged, e, [e, sound] {
        if (e->status() == QSoundEffect::Error)
          logOnce(QStringLiteral("sound-") + sound.toString(),
                   QStringLiteral("A sound could not be played: %1").arg(sound.fileName()));
      });
      e->setSource(sound);
    }
    return *slot;
  }
  std::map<QString, std::unique_ptr<QSoundEffect>> effects_;
};

}  // namespace
}  // namespace platform::media

extern "C" __attribute__((visibility("default"))) platform::media::Stack *vantryMediaStack() {
  static platform::media::QtStack stack;
  return &stack;
}

// A new back end each call; the caller owns it.
extern "C" __attribute__((visibility("default"))) platform::SoundPlayer::Backend *vantrySoundEffects() {
  return new platform::media::EffectBackend();
}
