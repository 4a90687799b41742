#include "MovieFrameReader.h"

#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <coroutine>

namespace platform {
namespace movie_frames_detail {

// One wait at a time: resumed by the first of a result or the timeout, always
// from a fresh turn of the event loop so the emitter is never destroyed under
// its own signal.
struct Wait {
  std::coroutine_handle<> handle;
  QObject context;
  bool armed = false;
  int generation = 0;  // a late timeout of an earlier wait must not end this one

  void finish() {
    if (!armed) return;
    armed = false;
    QTimer::singleShot(0, &context, [h = handle] { h.resume(); });
  }
  auto until(std::chrono::milliseconds timeout) {
    struct Awaiter {
      Wait &w;
      std::chrono::milliseconds timeout;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> h) {
        w.handle = h;
        w.armed = true;
        const int generation = ++w.generation;
        QTimer::singleShot(timeout, &w.context, [&wait = w, generation] {
          if (wait.generation == generation) wait.finish();
        });
      }
      void await_resume() const noexcept {}
    };
    return Awaiter{*this, timeout};
  }
};

}  // namespace movie_frames_detail

using movie_frames_detail::Wait;

struct MovieFrameReader::Impl {
  QMediaPlayer player;
  QVideoSink sink;
  Wait wait;
  std::optional<QString> loadError;
  bool loaded = false;
  bool expectingFrame = false;
  QVideoFrame frame;  // the last one seen
};

MovieFrameReader::MovieFrameReader() : d_(std::make_shared<Impl>()) {
  Impl *d = d_.get();
  d->player.setVideoSink(&d->sink);
  QObject::connect(&d->sink, &QVideoSink::videoFrameChanged, &d->sink, [d](const QVideoFrame &f) {
    if (!f.isValid()) return;
    d->frame = f;
    if (d->expectingFrame) {
      d->expectingFrame = false;
      d->wait.finish();
    }
  });
  QObject::connect(&d->player, &QMediaPlayer::mediaStatusChanged, &d->player,
                   [d](QMediaPlayer::MediaStatus status) {
                     if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
                       d->loaded = true;
                       d->wait.finish();
                     } else if (status == QMediaPlayer::InvalidMedia) {
                       if (!d->loadError) d->loadError = QStringLiteral("The recording could not be opened.");
                       d->wait.finish();
                     }
                   });
  QObject::connect(&d->player, &QMediaPlayer::errorOccurred, &d->player,
                   [d](QMediaPlayer::Error, const QString &message) {
                     if (d->loaded) return;
                     d->loadError = message.isEmpty() ? QStringLiteral("The recording could not be opened.") : message;
                     d->wait.finish();
                   });
}

MovieFrameReader::~MovieFrameReader() {
  d_->player.stop();
  d_->player.setVideoSink(nullptr);
}

QCoro::Task<std::optional<QString>> MovieFrameReader::open(QUrl file) {
  std::shared_ptr<Impl> d = d_;
  d->loaded = false;
  d->loadError.reset();
  d->frame = {};
  d->expectingFrame = false;
  d->player.setSource(file);
  d->player.pause();
  if (!d->loaded && !d->loadError) co_await d->wait.until(std::chrono::seconds(15));
  if (d->loadError) co_return d->loadError;
  if (!d->loaded) co_return QStringLiteral("The recording took too long to open.");
  co_return std::nullopt;
}

std::optional<double> MovieFrameReader::durationSeconds() const {
  const qint64 ms = d_->player.duration();
  if (ms <= 0) return std::nullopt;
  return double(ms) / 1000.0;
}

QCoro::Task<QImage> MovieFrameReader::frameAt(double seconds, std::chrono::milliseconds timeout) {
  std::shared_ptr<Impl> d = d_;
  if (!d->loaded) co_return QImage();
  const qint64 ms = qMax<qint64>(0, qRound64(seconds * 1000.0));
  // A seek to where the player already stands brings no new frame.
  const bool alreadyThere = d->frame.isValid() && qAbs(d->frame.startTime() / 1000 - ms) <= 1;
  if (!alreadyThere) {
    // The first picture may still be on its way when the movie reports loaded.
    d->expectingFrame = true;
    if (ms != d->player.position() || d->frame.isValid()) d->player.setPosition(ms);
    co_await d->wait.until(timeout);
    if (d->expectingFrame) {
      d->expectingFrame = false;
      co_return QImage();
    }
  }
  co_return d->frame.toImage();
}

}  // namespace platform
