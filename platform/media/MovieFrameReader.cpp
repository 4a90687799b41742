#include "MovieFrameReader.h"

#include "platform/core/Async.h"
#include "platform/media/MediaStack.h"

namespace platform {

// Touched only on the reader's thread, except the decoder's duration (read after open).
struct MovieFrameReader::Impl {
  std::unique_ptr<media::MovieDecoder> decoder;  // null without the media plugin
};

MovieFrameReader::MovieFrameReader()
    : d_(std::make_unique<Impl>()), queue_(std::make_unique<SerialQueue>(QStringLiteral("movie-frames"))) {}

MovieFrameReader::~MovieFrameReader() { queue_.reset(); }

QCoro::Task<std::optional<QString>> MovieFrameReader::open(QUrl file) {
  auto opening = runOn(*queue_, [d = d_.get(), path = file.toLocalFile()]() -> std::optional<QString> {
    // The media plugin opens here, off the main thread, with the first movie.
    if (!d->decoder)
      if (media::Stack *stack = media::stack()) d->decoder = stack->movieDecoder();
    if (!d->decoder) return QStringLiteral("The recording could not be opened.");
    return d->decoder->open(path);
  });
  co_return co_await opening;
}

std::optional<double> MovieFrameReader::durationSeconds() const {
  return d_->decoder ? d_->decoder->duration() : std::nullopt;
}

QCoro::Task<QImage> MovieFrameReader::frameAt(double seconds, std::chrono::milliseconds timeout) {
  auto grabbing = runOn(*queue_, [d = d_.get(), seconds, timeout] {
    return d->decoder ? d->decoder->frameAt(seconds, timeout) : QImage();
  });
  co_return co_await grabbing;
}

}  // namespace platform
