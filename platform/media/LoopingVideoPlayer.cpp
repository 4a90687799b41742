#include "LoopingVideoPlayer.h"

#include <QFile>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

#include "platform/core/Log.h"

namespace platform {
namespace looping_video_detail {

QString resourcePath(const QUrl &url) {
  if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace looping_video_detail

struct LoopingVideoPlayer::Impl {
  std::function<void(const QImage &)> onFrame;
  QMediaPlayer player;
  QVideoSink sink;
  std::unique_ptr<QFile> resource;  // a bundled video is read through Qt's resource system
  bool prepared = false;
};

bool LoopingVideoPlayer::canPlay(const QUrl &url) {
  const QString path = looping_video_detail::resourcePath(url);
  if (path.isEmpty() || !QFile::exists(path)) return false;
  QMediaFormat format(QMediaFormat::MPEG4);
  const bool container = format.isSupported(QMediaFormat::Decode);
  const bool codec =
      format.supportedVideoCodecs(QMediaFormat::Decode).contains(QMediaFormat::VideoCodec::H264);
  if (!container || !codec)
    logOnce(QStringLiteral("looping-video-codec"),
            QStringLiteral("No MP4/H.264 decoder here; the backdrop stays still"));
  return container && codec;
}

LoopingVideoPlayer::LoopingVideoPlayer(std::function<void(const QImage &)> onFrame)
    : d_(std::make_unique<Impl>()) {
  d_->onFrame = std::move(onFrame);
  d_->player.setVideoSink(&d_->sink);
  Impl *d = d_.get();
  QObject::connect(&d_->sink, &QVideoSink::videoFrameChanged, &d_->sink, [d](const QVideoFrame &frame) {
    if (d->onFrame && frame.isValid()) d->onFrame(frame.toImage());
  });
  QObject::connect(&d_->player, &QMediaPlayer::errorOccurred, &d_->player,
                   [](QMediaPlayer::Error, const QString &message) {
                     logOnce(QStringLiteral("looping-video-error"),
                             QStringLiteral("Backdrop video: ") + message);
                   });
}

LoopingVideoPlayer::~LoopingVideoPlayer() {
  d_->player.stop();
  d_->player.setVideoSink(nullptr);
}

void LoopingVideoPlayer::prepare(const QUrl &url) {
  if (d_->prepared) return;
  d_->prepared = true;
  d_->player.setLoops(QMediaPlayer::Infinite);
  if (url.scheme() == QLatin1String("qrc")) {
    d_->resource = std::make_unique<QFile>(looping_video_detail::resourcePath(url));
    if (!d_->resource->open(QIODevice::ReadOnly)) {
      logWarning(QStringLiteral("Backdrop video could not be opened: ") + url.toString());
      return;
    }
    d_->player.setSourceDevice(d_->resource.get(), url);
  } else {
    d_->player.setSource(url);
  }
}

bool LoopingVideoPlayer::isPrepared() const { return d_->prepared; }

bool LoopingVideoPlayer::isPlaying() const {
  return d_->player.playbackState() == QMediaPlayer::PlayingState;
}

void LoopingVideoPlayer::play() {
  if (!isPlaying()) d_->player.play();
}

void LoopingVideoPlayer::pause() {
  if (isPlaying()) d_->player.pause();
}

}  // namespace platform
