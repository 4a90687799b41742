#include "LoopingVideoPlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/media/MediaStack.h"

namespace platform {
namespace looping_video_detail {

QString resourcePath(const QUrl &url) {
  if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

// Streamed from a device, the decoder's reads and seeks are queued to the
// main thread, and a busy main thread can hand over a read from before a seek
// after it, which the demuxer takes for broken data. A copy in the cache is a
// file the decoder reads itself: written when missing or different, kept for
// the next start.
QString cachedCopy(const QString &resourcePath, QString *why) {
  QFile resource(resourcePath);
  if (!resource.open(QIODevice::ReadOnly)) {
    *why = resource.errorString();
    return {};
  }
  const QByteArray bytes = resource.readAll();
  const QString cache = Paths::cacheHome() + QStringLiteral("/vantry");
  const QString path = cache + u'/' + QFileInfo(resourcePath).fileName();
  QFile kept(path);
  if (kept.size() == bytes.size() && kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes) return path;
  QDir().mkpath(cache);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    *why = out.errorString();
    return {};
  }
  return path;
}

}  // namespace looping_video_detail

struct LoopingVideoPlayer::Impl {
  std::function<void(const QImage &)> onFrame;
  std::function<void(const QString &)> onError;
  std::unique_ptr<media::VideoLoop> loop;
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
  if (url.scheme() != QLatin1String("qrc")) {
    d_->loop->setSource(url);
    return;
  }
  QString why;
  const QString file = looping_video_detail::cachedCopy(looping_video_detail::resourcePath(url), &why);
  if (file.isEmpty()) {
    logWarning(QStringLiteral("Backdrop video could not be opened: %1 (%2)").arg(url.toString(), why));
    if (d_->onError) d_->onError(why);
    return;
  }
  d_->loop->setSource(QUrl::fromLocalFile(file));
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
