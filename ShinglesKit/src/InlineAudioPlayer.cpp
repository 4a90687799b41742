/*
 * Plays a voice note in place and shows its elapsed time in a capsule. A press reaches play, which
 * goes straight to startPlayback for a local file or through downloadThenPlay for a fetched one.
 * startPlayback sets up the player and a ticker; stop, called by a second press or at the clip's
 * end, puts the display back to rest. Callbacks that may arrive late hold a weak reference to
 * self_ and do nothing once the controller is gone.
 */
#include "ShinglesKit/src/InlineAudioPlayer.h"

#include "platform/core/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>

namespace shingles {

namespace {

// True when the cleaned path stays inside `folder`.
bool inside(const QString &path, const QString &folder) {
  // The added slash keeps a sibling such as ShingleAudioOld from passing as ShingleAudio. Cleaning
  // comes first to resolve "..": ShingleAudio/../x becomes x beside the folder and fails.
  return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + u'/');
}

// Content that is plainly not sound (text, pictures) is refused at once
// rather than after the media back end has tried it.
bool mayBeAudio(const QString &path) {
  // MatchContent ignores the extension, so a text file renamed to .m4a is still refused. Unknown
  // data, which Qt reports as application/octet-stream, is let through for the player to try.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
  const QString name = type.name();
  return name.startsWith(u"audio/") || name.startsWith(u"video/") || name == u"application/ogg" ||
         name == u"application/octet-stream";
}

}  // namespace

// self_ owns a pointer to this controller, not the controller itself; it serves as a sign of life
// for the weak copies.
AudioPlaybackController::AudioPlaybackController()
    : self_(std::make_shared<AudioPlaybackController *>(this)) {}

// Defined here because QTimer is incomplete in the header. self_, declared last, is destroyed
// first, so a callback during the teardown of timer_ and player_ no longer finds the controller.
AudioPlaybackController::~AudioPlaybackController() = default;

std::optional<QUrl> AudioPlaybackController::resolveLocalFile(const QString &filename, const QString &documentsDir) {
  const QDir docs(documentsDir);
  QStringList candidates{docs.filePath(QStringLiteral("ShingleAudio")) + u'/' + filename,
                         docs.filePath(QStringLiteral("ShingleImages")) + u'/' + filename};
  const QString media = docs.filePath(QStringLiteral("ShingleMedia"));
  // Sorted by name, so that when several item folders hold the same filename the first in name
  // order is taken.
  const QStringList items = QDir(media).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QString &item : items) candidates.push_back(media + u'/' + item + u'/' + filename);
  const QStringList roots{docs.filePath(QStringLiteral("ShingleAudio")), docs.filePath(QStringLiteral("ShingleImages")),
                          media};
  for (const QString &c : candidates) {
    if (!std::any_of(roots.begin(), roots.end(), [&](const QString &r) { return inside(c, r); })) continue;
    if (QFileInfo::exists(c)) return QUrl::fromLocalFile(QDir::cleanPath(c));
  }
  return std::nullopt;
}

void AudioPlaybackController::play(const QString &filename, const std::optional<QString> &remotePath,
                                   const MediaFetch &fetch) {
  if (auto local = resolveLocalFile(filename, platform::Paths::documentsDir())) {
    startPlayback(*local);
    return;
  }
  if (remotePath && fetch) downloadThenPlay(self_, fetch, *remotePath);
}

QCoro::Task<> AudioPlaybackController::downloadThenPlay(Weak weak, MediaFetch fetch, QString remotePath) {
  {
    // Locked in a block of its own: a strong reference held across the co_await would keep self_'s
    // pointer alive after the controller's end, and the second lock would then yield a dangling
    // pointer.
    auto self = weak.lock();
    if (!self || (*self)->isPlaying.get()) co_return;
  }
  const std::optional<QUrl> url = co_await fetch(remotePath);
  auto self = weak.lock();
  if (!self || !url) co_return;
  (*self)->startPlayback(*url);
}

void AudioPlaybackController::startPlayback(const QUrl &file) {
  if (!file.isLocalFile() || !QFileInfo(file.toLocalFile()).isFile() || !mayBeAudio(file.toLocalFile())) {
    isPlaying = false;
    return;
  }
  Weak weak = self_;
  player_ = std::make_unique<platform::AudioClipPlayer>(file, [weak](bool) { finishOnMain(weak); });
  player_->play();
  isPlaying = true;
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(100);
  QObject::connect(timer_.get(), &QTimer::timeout, [weak] {
    if (auto self = weak.lock()) (*self)->updateElapsed();
  });
  timer_->start();
}

void AudioPlaybackController::updateElapsed() {
  if (!player_) return;
  formattedTime.setIfChanged(formatElapsed(player_->currentTime()));
}

QString AudioPlaybackController::formatElapsed(double seconds) {
  // Cuts off fractions and has no hours: 75.9 gives "1:15" and 3605 gives "60:05".
  const int t = int(seconds);
  return QString::asprintf("%d:%02d", t / 60, t % 60);
}

void AudioPlaybackController::stop() {
  if (player_) player_->stop();
  timer_.reset();
  isPlaying = false;
  formattedTime = QStringLiteral("0:00");
}

void AudioPlaybackController::audioPlayerDidFinishPlaying(bool) { finishOnMain(self_); }

void AudioPlaybackController::finishOnMain(Weak weak) {
  // Queued even when already on the main thread, so stop runs from the event loop and not inside
  // the player's own callback.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak] {
        if (auto self = weak.lock()) (*self)->stop();
      },
      Qt::QueuedConnection);
}

ui::View InlineAudioPlayer::controls(bool playing, const QString &time, const ui::Color &tint) {
  return ui::View(ui::HStack(
                      ui::VerticalAlignment::center(), 8.0,
                      {ui::View(ui::Image::system(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")))
                           .font(ui::Font::subheadline().bold()),
                       ui::View(ui::Image::system(QStringLiteral("waveform"))).font(ui::Font::caption()),
                       ui::View(ui::Text(time)).font(ui::Font::caption().monospacedDigit())}))
      .foregroundStyle(tint)
      .padding(ui::Edges::horizontal(), 12)
      .padding(ui::Edges::vertical(), 8)
      .background(ui::View(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(tint.opacity(0.18))));
}

ui::View InlineAudioPlayer::body(ui::Context &ctx) const {
  const auto player = ctx.stateObject<AudioPlaybackController>([] { return new AudioPlaybackController(); });
  ctx.observe(*player);
  const QString file = filename;
  const auto remote = remotePath;
  const MediaFetch fetch = downloadMedia;
  return ui::View(ui::Button(
                      [player, file, remote, fetch] {
                        // A press while playing is a full stop: the next one builds a new player
                        // and does not resume this one.
                        if (player->isPlaying.get())
                          player->stop();
                        else
                          player->play(file, remote, fetch);
                      },
                      controls(player->isPlaying.get(), player->formattedTime.get(), tint)))
      .buttonStyle(ui::PlainButtonStyle());
}

}  // namespace shingles
