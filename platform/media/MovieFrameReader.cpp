#include "MovieFrameReader.h"

#include "platform/core/Async.h"

#include <QFile>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cmath>

namespace platform {
namespace movie_frames_detail {

// Decoded frames come out upright and as 32-bit RGB. The sink holds one frame:
// no queue of decoded pictures builds up behind a seek.
constexpr const char *kPipeline =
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

}  // namespace movie_frames_detail

using namespace movie_frames_detail;

// Touched only on the reader's thread, except `duration` (read after open).
struct MovieFrameReader::Impl {
  GstElement *pipeline = nullptr;
  GstElement *sink = nullptr;
  std::optional<double> duration;
  // The sink's paused frame stands at `prerollAt` and has not been taken yet.
  bool prerollWaiting = false;
  double prerollAt = 0;

  ~Impl() { close(); }
  void close() {
    if (!pipeline) return;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    pipeline = sink = nullptr;
    duration.reset();
    prerollWaiting = false;
  }

  std::optional<QString> open(const QString &path) {
    close();
    static const bool initialised = gst_init_check(nullptr, nullptr, nullptr);
    if (!initialised) return QStringLiteral("The recording could not be opened.");
    GError *error = nullptr;
    pipeline = gst_parse_launch(kPipeline, &error);
    if (!pipeline || error) {
      const QString text = error ? QString::fromUtf8(error->message) : QString();
      g_clear_error(&error);
      if (pipeline) gst_object_unref(pipeline);
      pipeline = nullptr;
      return text.isEmpty() ? QStringLiteral("The recording could not be opened.") : text;
    }
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(oneDecoderThread), nullptr);
    sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    g_object_set(src, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(src);

    GstStateChangeReturn state = gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (state != GST_STATE_CHANGE_FAILURE)
      state = gst_element_get_state(pipeline, nullptr, nullptr, nanoseconds(std::chrono::seconds(15)));
    if (state != GST_STATE_CHANGE_SUCCESS && state != GST_STATE_CHANGE_NO_PREROLL) {
      QString text = busError(pipeline);
      if (state == GST_STATE_CHANGE_ASYNC) text = QStringLiteral("The recording took too long to open.");
      close();
      return text.isEmpty() ? QStringLiteral("The recording could not be opened.") : text;
    }
    gint64 length = 0;
    if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &length) && length > 0 &&
        GstClockTime(length) != GST_CLOCK_TIME_NONE)
      duration = double(length) / double(GST_SECOND);
    prerollWaiting = true;
    prerollAt = 0;
    return std::nullopt;
  }

  QImage frameAt(double seconds, std::chrono::milliseconds timeout) {
    if (!pipeline) return {};
    seconds = std::max(0.0, seconds);
    // Opening already stopped on the first frame: no seek for it.
    if (!prerollWaiting || std::abs(seconds - prerollAt) > 0.0005) {
      // Accurate: decoded from the key frame before, handed over from the exact time.
      const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
      prerollWaiting = false;
      if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME, flags, gint64(std::llround(seconds * GST_SECOND))))
        return {};
      if (gst_element_get_state(pipeline, nullptr, nullptr, nanoseconds(timeout)) != GST_STATE_CHANGE_SUCCESS)
        return {};
      prerollAt = seconds;
    }
    prerollWaiting = false;
    GstSample *sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), nanoseconds(timeout));
    if (!sample) return {};
    QImage image = imageOf(sample);
    gst_sample_unref(sample);
    return image;
  }
};

MovieFrameReader::MovieFrameReader()
    : d_(std::make_unique<Impl>()), queue_(std::make_unique<SerialQueue>(QStringLiteral("movie-frames"))) {}

MovieFrameReader::~MovieFrameReader() { queue_.reset(); }

QCoro::Task<std::optional<QString>> MovieFrameReader::open(QUrl file) {
  auto opening = runOn(*queue_, [d = d_.get(), path = file.toLocalFile()] { return d->open(path); });
  co_return co_await opening;
}

std::optional<double> MovieFrameReader::durationSeconds() const { return d_->duration; }

QCoro::Task<QImage> MovieFrameReader::frameAt(double seconds, std::chrono::milliseconds timeout) {
  auto grabbing = runOn(*queue_, [d = d_.get(), seconds, timeout] { return d->frameAt(seconds, timeout); });
  co_return co_await grabbing;
}

}  // namespace platform
