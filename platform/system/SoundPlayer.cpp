#include "SoundPlayer.h"

#include "platform/core/Plugins.h"

#include <QCoreApplication>

#include <set>

static void initSystemSoundsResource() { Q_INIT_RESOURCE(SystemSounds); }

namespace platform {
namespace sound_player_detail {

// What sounds when the media plugin cannot be opened (the log says why): nothing.
struct Silence final : SoundPlayer::Backend {
  void play(const QUrl &, bool) override {}
  void stop(const QUrl &) override {}
};

// QSoundEffect, in the media plugin: opened with the first sound, not at start.
std::unique_ptr<SoundPlayer::Backend> effects() {
  auto *make = plugins::function<SoundPlayer::Backend *()>("media", "vantrySoundEffects");
  if (SoundPlayer::Backend *backend = make ? make() : nullptr) return std::unique_ptr<SoundPlayer::Backend>(backend);
  return std::make_unique<Silence>();
}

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
    s.backend = effects();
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
  // Nothing played yet: nothing to stop, and no media stack to open for it.
  auto &s = sound_player_detail::stateObject();
  s.looping.erase(sound.toString());
  if (s.backend) s.backend->stop(sound);
}

SoundPlayer::Counter &SoundPlayer::useCounterForTesting() {
  auto counter = std::make_unique<Counter>();
  Counter &ref = *counter;
  sound_player_detail::stateObject().backend = std::move(counter);
  sound_player_detail::stateObject().looping.clear();
  return ref;
}

void SoundPlayer::resetForTesting() {
  sound_player_detail::stateObject().backend.reset();
  sound_player_detail::stateObject().looping.clear();
}

}  // namespace platform
