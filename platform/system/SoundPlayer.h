// Short sounds: the alert beep (a bundled sound, since a Linux desktop has no
// system beep an app can rely on) and sounds that loop until stopped, such as
// a ringing alarm. Played with QSoundEffect (in the media plugin, opened with
// the first sound), which never blocks the caller;
// tests install a backend that counts what would have sounded.
// Main thread only.
#pragma once

#include <QString>
#include <QUrl>

#include <map>
#include <memory>

namespace platform {

class SoundPlayer {
 public:
  class Backend {
   public:
    virtual ~Backend() = default;
    virtual void play(const QUrl &sound, bool loops) = 0;
    virtual void stop(const QUrl &sound) = 0;
  };

  // What a test hears: plays per sound, and the sounds looping now.
  struct Counter : Backend {
    std::map<QString, int> plays;  // by URL
    std::map<QString, bool> looping;
    int total() const;
    int count(const QUrl &sound) const;
    void play(const QUrl &sound, bool loops) override;
    void stop(const QUrl &sound) override;
  };

  static QUrl alertSound();  // the bundled beep

  // The alert sound, once.
  static void beep();
  // A sound file (a local file or a bundled "qrc:" one), once.
  static void play(const QUrl &sound);
  // A sound over and over until stop(); starting it again while it loops changes nothing.
  static void startLooping(const QUrl &sound);
  static void stop(const QUrl &sound);

  // Tests: a fresh counting backend; resetForTesting() returns to QSoundEffect.
  static Counter &useCounterForTesting();
  static void resetForTesting();
};

}  // namespace platform
