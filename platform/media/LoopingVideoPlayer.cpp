#include "LoopingVideoPlayer.h"

#include <QFile>

#include "platform/core/Log.h"
#include "platform/media/MediaStack.h"

namespace platform {
namespace looping_video_detail {

QString resourcePath(const QUrl &url) {
  if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace looping_video_detail

struct LoopingVideoPlayer::Impl {
  std::function<void(const QImage &)> onFrame;
  std::function<void(const QString &)> onError;
  std::unique_ptr<QFile> resource;  // a bundled video is read through Qt's resource system
  std::unique_ptr<media::VideoLoop> loop;  // declared last: goes before the resource it reads
  bool prepared = false;
};

bool LoopingVideoPlayer::canPlay(const QUrl &url) {
  const QString path = looping_video_detail::resourcePath(url);
  if (path.isEmpty() || !QFile::exists(path)) return false;
  media::Stack *stack = media::stack();
  const bool decodes = stack && stack->decodesMp4H264();
  if (!decodes)
    logOnce(QStringLiteral("looping-video-codec"), QStringLiteral("No MP4/H.264 decoder here; the backdrop stays still"));
  return decodes;
}

LoopingVideoPlayer::LoopingVideoPlayer(std::function<void(const QImage &)> onFrame,
                                       std::function<void(const QString &)> onError)
    : d_(std::make_unique<Impl>()) {
  d_->onFrame = std::move(onFrame);
  d_->onError = std::move(onError);
}

LoopingVideoPlayer::~LoopingVideoPlayer() = default;

void LoopingVideoPlayer::prepare(const QUrl &url) {
  if (d_->prepared) return;
  d_->prepared = true;
  // The media stack opens with the first video, not with the page that may show one.
  media::Stack *stack = media::stack();
  if (!stack) {
    if (d_->onError) d_->onError(QStringLiteral("No media stack here"));
    return;
  }
  d_->loop = stack->videoLoop(d_->onFrame, d_->onError);
  if (url.scheme() == QLatin1String("qrc")) {
    d_->resource = std::make_unique<QFile>(looping_video_detail::resourcePath(url));
    if (!d_->resource->open(QIODevice::ReadOnly)) {
      logWarning(QStringLiteral("Backdrop video could not be opened: ") + url.toString());
      if (d_->onError) d_->onError(d_->resource->errorString());
      return;
    }
    d_->loop->setSource(url, d_->resource.get());
  } else {
    d_->loop->setSource(url, nullptr);
  }
}

bool LoopingVideoPlayer::isPrepared() const { return d_->prepared; }

bool LoopingVideoPlayer::isPlaying() const { return d_->loop && d_->loop->isPlaying(); }

void LoopingVideoPlayer::play() {
  if (d_->loop && !isPlaying()) d_->loop->play();
}

void LoopingVideoPlayer::pause() {
  if (isPlaying()) d_->loop->pause();
}

}  // namespace platform
