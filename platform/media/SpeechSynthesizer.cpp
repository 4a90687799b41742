#include "platform/media/SpeechSynthesizer.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>

namespace platform {

namespace {
QTextToSpeech *newEngine() {
  auto *e = new QTextToSpeech(QStringLiteral("flite"));
  if (e->state() == QTextToSpeech::Error)
    logWarning(QStringLiteral("The flite speech engine is not available: ") + e->errorString());
  return e;
}
}  // namespace

// One speaking engine at a time: flite is not safe to run in two engines at
// once. Its state changes name no utterance, so a stopped engine's late
// notices are told apart by setting it aside (see halt()).
struct SpeechSynthesizer::Impl {
  struct Pending {
    QString text;
    std::optional<SpeechVoice> voice;
  };

  std::function<void(Utterance, bool)> ended;
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  QTextToSpeech *engine = nullptr;  // made for the next text when none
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
    if (!engine) {
      engine = newEngine();
      QObject::connect(engine, &QTextToSpeech::stateChanged, owner.get(),
                       [this](QTextToSpeech::State state) { stateChanged(state); });
    }
    if (p.voice) {
      for (const QVoice &v : engine->availableVoices()) {
        if (v.name() == p.voice->name && v.locale() == p.voice->locale) {
          engine->setVoice(v);
          break;
        }
      }
    }
    engine->setRate(0);
    busy = true;
    started = false;
    engine->say(p.text);
  }

  // A stopped engine is never handed another text and never deleted: Qt
  // 6.4's flite engine frees its audio output twice when a stop is followed by
  // a new text, or when it is deleted after speaking. It is set aside, and the
  // next text waits until it reports that it stopped (or a short while).
  void halt() {
    if (!engine || (!busy && engine->state() != QTextToSpeech::Speaking)) return;
    busy = false;
    stopping = true;
    QTextToSpeech *old = std::exchange(engine, nullptr);
    QObject::disconnect(old, nullptr, owner.get(), nullptr);
    QObject::connect(old, &QTextToSpeech::stateChanged, owner.get(), [this, old](QTextToSpeech::State state) {
      if (state == QTextToSpeech::Speaking) return;
      QObject::disconnect(old, nullptr, owner.get(), nullptr);
      settled();
    });
    old->stop(QTextToSpeech::BoundaryHint::Immediate);
    settleLimit.start();
  }

  void settled() {
    if (!stopping) return;
    stopping = false;
    settleLimit.stop();
    if (auto p = std::exchange(pending, std::nullopt)) say(*p);
  }

  void stateChanged(QTextToSpeech::State state) {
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
  if (d_->engine) QObject::disconnect(d_->engine, nullptr, d_->owner.get(), nullptr);
  d_->halt();
  if (d_->engine) d_->engine->setParent(nullptr);  // kept: see halt()
}

std::vector<SpeechVoice> SpeechSynthesizer::voices() const {
  static QTextToSpeech *probe = newEngine();  // never speaks
  std::vector<SpeechVoice> out;
  for (const QVoice &v : probe->availableVoices()) out.push_back({v.name(), v.locale()});
  return out;
}

bool SpeechSynthesizer::isSpeaking() const { return d_->current != 0; }

SpeechSynthesizer::Utterance SpeechSynthesizer::speak(const QString &text, const std::optional<SpeechVoice> &voice) {
  stopImmediately();
  d_->current = ++d_->counter;
  // With no sound output flite's worker crashes when its text is stopped:
  // the utterance ends at once, unspoken.
  if (QMediaDevices::audioOutputs().isEmpty()) {
    static bool said = false;
    if (!std::exchange(said, true)) logWarning(QStringLiteral("No sound output: text is not read aloud"));
    d_->end(std::exchange(d_->current, 0), true);
    return d_->counter;
  }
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
