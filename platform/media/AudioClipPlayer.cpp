/*
 * Forwards playback to a clip from the media stack; with no clip, play() reports failure through
 * the callback, stop() does nothing and the queries answer false and 0.0.
 */
#include "platform/media/AudioClipPlayer.h"

#include "platform/core/Async.h"
#include "platform/media/MediaStack.h"

namespace platform {

struct AudioClipPlayer::Impl {
  std::unique_ptr<media::Clip> clip;  // null without the media plugin
  std::function<void(bool)> finished;
};

AudioClipPlayer::AudioClipPlayer(const QUrl &file, std::function<void(bool)> finished)
    : d_(std::make_unique<Impl>()) {
  d_->finished = std::move(finished);
  // Passes a copy of the stored callback, since `finished` was moved from above.
  if (media::Stack *stack = media::stack()) d_->clip = stack->clip(file, d_->finished);
}

// Defaulted here because unique_ptr needs Impl complete to delete it.
AudioClipPlayer::~AudioClipPlayer() = default;

void AudioClipPlayer::play() {
  // The lambda owns a copy of the callback, so the notice does not depend on the player still
  // existing.
  if (d_->clip) d_->clip->play();
  else if (d_->finished) onMain([finished = d_->finished] { finished(false); });
}

void AudioClipPlayer::stop() {
  if (d_->clip) d_->clip->stop();
}

bool AudioClipPlayer::isPlaying() const { return d_->clip && d_->clip->isPlaying(); }

double AudioClipPlayer::currentTime() const { return d_->clip ? d_->clip->seconds() : 0.0; }

}  // namespace platform
