#include "platform/media/SpeechSynthesizer.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextToSpeech>
#include <QVoice>

namespace platform {

struct SpeechSynthesizer::Impl {
  std::function<void(Utterance, bool)> ended;
  QTextToSpeech *tts = nullptr;  // owned by `owner`
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  Utterance counter = 0;
  Utterance current = 0;  // 0: none
  // The engine's state changes carry no utterance; a change to Ready ends the
  // current utterance only after the engine said it is speaking it, so the
  // late Ready of a cancelled one is not taken for the next one's end.
  bool engineStarted = false;

  void end(Utterance u, bool cancelled) {
    if (u == 0) return;
    QMetaObject::invokeMethod(
        owner.get(), [e = ended, u, cancelled] { e(u, cancelled); }, Qt::QueuedConnection);
  }
};

SpeechSynthesizer::SpeechSynthesizer(std::function<void(Utterance, bool)> ended) : d_(std::make_unique<Impl>()) {
  d_->ended = std::move(ended);
  d_->tts = new QTextToSpeech(QStringLiteral("flite"), d_->owner.get());
  if (d_->tts->state() == QTextToSpeech::Error) {
    logWarning(QStringLiteral("The flite speech engine is not available: ") + d_->tts->errorString());
  }
  Impl *d = d_.get();
  QObject::connect(d->tts, &QTextToSpeech::stateChanged, d->owner.get(), [d](QTextToSpeech::State state) {
    if (d->current == 0) return;
    if (state == QTextToSpeech::Speaking) {
      d->engineStarted = true;
    } else if ((state == QTextToSpeech::Ready && d->engineStarted) || state == QTextToSpeech::Error) {
      const Utterance u = std::exchange(d->current, 0);
      d->engineStarted = false;
      d->end(u, state == QTextToSpeech::Error);
    }
  });
}

SpeechSynthesizer::~SpeechSynthesizer() = default;

std::vector<SpeechVoice> SpeechSynthesizer::voices() const {
  std::vector<SpeechVoice> out;
  for (const QVoice &v : d_->tts->availableVoices()) out.push_back({v.name(), v.locale()});
  return out;
}

bool SpeechSynthesizer::isSpeaking() const { return d_->current != 0; }

SpeechSynthesizer::Utterance SpeechSynthesizer::speak(const QString &text, const std::optional<SpeechVoice> &voice) {
  stopImmediately();
  if (voice) {
    for (const QVoice &v : d_->tts->availableVoices()) {
      if (v.name() == voice->name && v.locale() == voice->locale) {
        d_->tts->setVoice(v);
        break;
      }
    }
  }
  d_->tts->setRate(0);
  d_->current = ++d_->counter;
  d_->engineStarted = false;
  d_->tts->say(text);
  return d_->current;
}

void SpeechSynthesizer::stopImmediately() {
  const Utterance u = std::exchange(d_->current, 0);
  d_->engineStarted = false;
  if (u == 0) return;
  d_->tts->stop(QTextToSpeech::BoundaryHint::Immediate);
  d_->end(u, true);
}

}  // namespace platform
