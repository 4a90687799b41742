#include "platform/media/SpeechSynthesizer.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>

namespace platform {

namespace {
QTextToSpeech *sharedEngine() {
  static QTextToSpeech *engine = [] {
    auto *e = new QTextToSpeech(QStringLiteral("flite"));
    if (e->state() == QTextToSpeech::Error)
      logWarning(QStringLiteral("The flite speech engine is not available: ") + e->errorString());
    return e;
  }();
  return engine;
}
const void *activeUser = nullptr;
}  // namespace

// One engine for the whole process, never deleted: flite is not safe to run in
// two engines at once, and Qt's flite engine crashes in its audio thread when
// an engine that has spoken is deleted and another made. The synthesizer that
// last handed it a text is the one that hears its states. Its state changes name no utterance, and a text handed to
// it right after a stop can undo that stop, so after stopping a busy engine
// the next text waits until the engine says it stopped (or, should that notice
// never come, a short while).
struct SpeechSynthesizer::Impl {
  struct Pending {
    QString text;
    std::optional<SpeechVoice> voice;
  };

  std::function<void(Utterance, bool)> ended;
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  QTextToSpeech *engine = sharedEngine();
  QTimer settleLimit;
  Utterance counter = 0;
  Utterance current = 0;     // 0: none
  bool busy = false;         // a text was handed over and has not ended
  bool started = false;      // the engine reported speaking it
  bool stopping = false;     // waiting for a stopped engine to settle
  std::optional<Pending> pending;

  void end(Utterance u, bool cancelled) {
    QMetaObject::invokeMethod(
        owner.get(), [e = ended, u, cancelled] { e(u, cancelled); }, Qt::QueuedConnection);
  }

  void say(const Pending &p) {
    if (p.voice) {
      for (const QVoice &v : engine->availableVoices()) {
        if (v.name() == p.voice->name && v.locale() == p.voice->locale) {
          engine->setVoice(v);
          break;
        }
      }
    }
    engine->setRate(0);
    activeUser = this;
    busy = true;
    started = false;
    engine->say(p.text);
  }

  void halt() {
    if (activeUser != this) return;
    if (!busy && engine->state() != QTextToSpeech::Speaking) return;
    busy = false;
    stopping = true;
    engine->stop(QTextToSpeech::BoundaryHint::Immediate);
    settleLimit.start();
  }

  void settled() {
    if (!stopping) return;
    stopping = false;
    settleLimit.stop();
    if (auto p = std::exchange(pending, std::nullopt)) say(*p);
  }

  void stateChanged(QTextToSpeech::State state) {
    if (activeUser != this) return;
    if (stopping) {
      if (state != QTextToSpeech::Speaking) settled();
      return;
    }
    if (state == QTextToSpeech::Speaking) {
      started = true;
      return;
    }
    const bool error = state == QTextToSpeech::Error;
    if (!error && !(state == QTextToSpeech::Ready && started)) return;
    busy = false;
    if (const Utterance u = std::exchange(current, 0)) end(u, error);
  }
};

SpeechSynthesizer::SpeechSynthesizer(std::function<void(Utterance, bool)> ended) : d_(std::make_unique<Impl>()) {
  Impl *d = d_.get();
  d->ended = std::move(ended);
  QObject::connect(d->engine, &QTextToSpeech::stateChanged, d->owner.get(),
                   [d](QTextToSpeech::State state) { d->stateChanged(state); });
  d->settleLimit.setSingleShot(true);
  d->settleLimit.setInterval(500);
  QObject::connect(&d->settleLimit, &QTimer::timeout, d->owner.get(), [d] { d->settled(); });
}

SpeechSynthesizer::~SpeechSynthesizer() {
  if (activeUser != d_.get()) return;
  activeUser = nullptr;
  if (d_->busy || d_->engine->state() == QTextToSpeech::Speaking)
    d_->engine->stop(QTextToSpeech::BoundaryHint::Immediate);
}

std::vector<SpeechVoice> SpeechSynthesizer::voices() const {
  std::vector<SpeechVoice> out;
  for (const QVoice &v : d_->engine->availableVoices()) out.push_back({v.name(), v.locale()});
  return out;
}

bool SpeechSynthesizer::isSpeaking() const { return d_->current != 0; }

SpeechSynthesizer::Utterance SpeechSynthesizer::speak(const QString &text, const std::optional<SpeechVoice> &voice) {
  stopImmediately();
  d_->current = ++d_->counter;
  Impl::Pending p{text, voice};
  if (d_->stopping)
    d_->pending = std::move(p);
  else
    d_->say(p);
  return d_->current;
}

void SpeechSynthesizer::stopImmediately() {
  d_->pending.reset();
  d_->halt();
  if (const Utterance u = std::exchange(d_->current, 0)) d_->end(u, true);
}

}  // namespace platform
