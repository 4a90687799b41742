// A voice note played in place in the detail thread: the controller finds the
// file in the local media folders, or has the thread fetch it first, and
// ticks the elapsed time while it plays.
#pragma once

#include "platform/core/Observable.h"
#include "platform/media/AudioClipPlayer.h"
#include "platform/ui/Color.h"
#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace shingles {

// The thread's media fetch: makes a repository path available locally and
// gives its file URL, or none.
using MediaFetch = std::function<QCoro::Task<std::optional<QUrl>>(QString remotePath)>;

class AudioPlaybackController : public platform::ObservableObject {
 public:
  AudioPlaybackController();
  ~AudioPlaybackController() override;

  platform::Published<bool> isPlaying{this, false};
  platform::Published<QString> formattedTime{this, QStringLiteral("0:00")};

  // The local file when there is one, else the fetched one; nothing without either.
  void play(const QString &filename, const std::optional<QString> &remotePath, const MediaFetch &fetch);
  // Stops (the player is kept), clears the ticker, shows "0:00".
  void stop();
  void startPlayback(const QUrl &file);
  void updateElapsed();
  // The end of a clip, from any thread: the stop runs on the main thread, and
  // not at all once this controller is gone.
  void audioPlayerDidFinishPlaying(bool successfully);

  // Documents/ShingleAudio/f, then Documents/ShingleImages/f, then
  // Documents/ShingleMedia/<each item>/f. A name that leads out of those
  // folders ("..") finds nothing.
  static std::optional<QUrl> resolveLocalFile(const QString &filename, const QString &documentsDir);
  static QString formatElapsed(double seconds);

  bool hasPlayer() const { return player_ != nullptr; }
  bool hasTimer() const { return timer_ != nullptr; }

 private:
  using Weak = std::weak_ptr<AudioPlaybackController *>;
  static void finishOnMain(Weak weak);
  static QCoro::Task<> downloadThenPlay(Weak weak, MediaFetch fetch, QString remotePath);

  std::unique_ptr<platform::AudioClipPlayer> player_;
  std::unique_ptr<QTimer> timer_;
  std::shared_ptr<AudioPlaybackController *> self_;
};

// The capsule in the thread: play or pause, a waveform and the elapsed time.
// One controller per view identity.
struct InlineAudioPlayer : ui::Component<InlineAudioPlayer> {
  QString filename;
  ui::Color tint;
  std::optional<QString> remotePath;
  MediaFetch downloadMedia;

  ui::View body(ui::Context &ctx) const;
  static ui::View controls(bool playing, const QString &time, const ui::Color &tint);
};

}  // namespace shingles
