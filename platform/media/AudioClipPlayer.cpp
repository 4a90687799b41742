#include "platform/media/AudioClipPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace platform {

struct AudioClipPlayer::Impl {
  QMediaPlayer player;
  QAudioOutput output;
  std::function<void(bool)> finished;
  bool reported = false;

  void report(bool ok) {
    if (std::exchange(reported, true)) return;
    if (finished) finished(ok);
  }
};

AudioClipPlayer::AudioClipPlayer(const QUrl &file, std::function<void(bool)> finished)
    : d_(std::make_unique<Impl>()) {
  d_->finished = std::move(finished);
  d_->player.setAudioOutput(&d_->output);
  Impl *d = d_.get();
  QObject::connect(&d->player, &QMediaPlayer::mediaStatusChanged, [d](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia) d->report(true);
    if (status == QMediaPlayer::InvalidMedia) d->report(false);
  });
  QObject::connect(&d->player, &QMediaPlayer::errorOccurred,
                   [d](QMediaPlayer::Error error, const QString &) {
                     if (error != QMediaPlayer::NoError) d->report(false);
                   });
  d_->player.setSource(file);
}

AudioClipPlayer::~AudioClipPlayer() {
  d_->finished = nullptr;
  d_->player.stop();
}

void AudioClipPlayer::play() {
  d_->reported = false;
  d_->player.play();
}

void AudioClipPlayer::stop() {
  d_->reported = true;  // a stop is not the clip's end
  d_->player.stop();
}

bool AudioClipPlayer::isPlaying() const { return d_->player.playbackState() == QMediaPlayer::PlayingState; }

double AudioClipPlayer::currentTime() const { return double(d_->player.position()) / 1000.0; }

}  // namespace platform
