#include "SoundPlayer.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QSoundEffect>

#include <set>

static void initSystemSoundsResource() { Q_INIT_RESOURCE(SystemSounds); }

namespace platform {
namespace sound_player_detail {

// One effect per sound, kept loaded: the first play decodes the file, later ones start at once.
class EffectBackend : public SoundPlayer::Backend {
 public:
  void play(const QUrl &sound, bool loops) override {
    QSoundEffect &e = effect(sound);
    e.setLoopCount(loops ? QSoundEffect::Infinite : 1);
    e.play();
  }
  void stop(const QUrl &sound) override {
    const auto it = effects_.find(sound.toString());
    if (it != effects_.end()) it->second->stop();
  }

 private:
  QSoundEffect &effect(const QUrl &sound) {
    auto &slot = effects_[sound.toString()];
    if (!slot) {
      slot = std::make_unique<QSoundEffect>();
      QSoundEffect *e = slot.get();
      QObject::connect(e, &QSoundEffect::statusChanged, e, [e, sound] {
        if (e->status() == QSoundEffect::Error)
          logOnce(QStringLiteral("sound-") + sound.toString(),
                  QStringLiteral("A sound could not be played: %1").arg(sound.fileName()));
      });
      e->setSource(sound);
    }
    return *slot;
  }
  std::map<QString, std::unique_ptr<QSoundEffect>> effects_;
};

struct State {
  std::unique_ptr<SoundPlayer::Backend> backend;
  std::set<QString> looping;
};

// Never destroyed at exit: loaded effects must go before Qt Multimedia's own
// globals, which a static here would outlive (a use-after-free on quit after
// any sound). They are released with the application object instead.
State &stateObject() {
  static State *s = new State;
  return *s;
}

State &state() {
  State &s = stateObject();
  if (!s.backend) {
    s.backend = std::make_unique<EffectBackend>();
    static const bool releasedWithTheApplication = [] {
      qAddPostRoutine([] {
        stateObject().looping.clear();
        stateObject().backend.reset();
      });
      return true;
    }();
    (void)releasedWithTheApplication;
  }
  return s;
}

}  // namespace sound_player_detail

using sound_player_detail::state;

int SoundPlayer::Counter::total() const {
  int n = 0;
  for (const auto &[sound, count] : plays) n += count;
  return n;
}

int SoundPlayer::Counter::count(const QUrl &sound) const {
  const auto it = plays.find(sound.toString());
  return it == plays.end() ? 0 : it->second;
}

void SoundPlayer::Counter::play(const QUrl &sound, bool loops) {
  ++plays[sound.toString()];
  looping[sound.toString()] = loops;
}

void SoundPlayer::Counter::stop(const QUrl &sound) { looping[sound.toString()] = false; }

QUrl SoundPlayer::alertSound() {
  initSystemSoundsResource();
  return QUrl(QStringLiteral("qrc:/assets/system/sounds/alert.wav"));
}

void SoundPlayer::beep() { play(alertSound()); }

void SoundPlayer::play(const QUrl &sound) {
  if (sound.isEmpty()) return;
  state().backend->play(sound, false);
}

void SoundPlayer::startLooping(const QUrl &sound) {
  if (sound.isEmpty() || !state().looping.insert(sound.toString()).second) return;
  state().backend->play(sound, true);
}

void SoundPlayer::stop(const QUrl &sound) {
  state().looping.erase(sound.toString());
  state().backend->stop(sound);
}

SoundPlayer::Counter &SoundPlayer::useCounterForTesting() {
  auto counter = std::make_unique<Counter>();
  Counter &ref = *counter;
  state().backend = std::move(counter);
  state().looping.clear();
  return ref;
}

void SoundPlayer::resetForTesting() {
  state().backend.reset();
  state().looping.clear();
}

}  // namespace platform
