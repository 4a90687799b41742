/*
 * Gathers what the composer holds into one item and its media bytes, then hands them to the view
 * model in a detached task. The recorder HUD enters at stopAndSend, which waits for the verdict on
 * silence before calling send; the send button enters at send directly. Both take a weak pointer
 * to life_ before they wait and give up if it has expired, because the composer may be gone when
 * they resume. A take that could not be read is remembered in keptTake_, which sendableTake and
 * discardTake consult.
 */
#include "NewShingleComposer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <QUuid>

#include "ShinglesKit/core/RequestWording.h"
#include "ShinglesKit/src/ShinglesImages.h"
#include "ShinglesKit/src/ShinglesRuntime.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/Async.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"

namespace shingles {

namespace {
// A file that cannot be opened gives no value, while an empty one gives an empty array, so a
// caller that needs content has to check for both.
std::optional<QByteArray> readWhole(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// Runs after the composer has gone: nothing here may touch it.
QCoro::Task<> fileItem(ShinglesViewModel &viewModel, [[maybe_unused]] std::shared_ptr<ShinglesViewModel> keepAlive, QString text,
                       bool attach, QString id, QStringList imageNames, std::vector<MediaFile> media,
                       ShingleFolder folder) {
  // The parameters are copies held by the coroutine, except the view model: keepAlive holds that
  // one when it is set, otherwise its owner must keep it alive until the filing ends.
  const std::optional<QString> session = co_await ShinglesRuntime::currentSessionId();
  Shingle item;
  item.id = id;
  // Text that mentions a session replay attaches the session even with the setting off. Otherwise
  // the id is recorded only as a candidate.
  if (attach || mentionsSessionReplay(text))
    item.sessionId = session;
  else
    item.candidateSessionId = session;
  // Needs sessionId from the step above: with attaching on but no current session, an empty text
  // gives plain "Voice note".
  item.description = !text.isEmpty()        ? text
                     : item.sessionId ? QStringLiteral("Voice note (session attached)")
                                      : QStringLiteral("Voice note");
  item.imageUrls = imageNames;
  item.createdAt = isoTimestampNow();
  item.updatedAt = item.createdAt;
  item.platform = Shingle::hostPlatform();
  // The text goes along as typed, so it is empty where the description holds the fallback wording.
  co_await viewModel.submit(std::move(item), folder, std::move(media), text);
}

// An item's id names its folder here and in the repository: whatever the
// text, it fits a file name (255 bytes) with room for a "-N" suffix.
constexpr qsizetype kMaxIdBytes = 200;

// The longest start of `id` within kMaxIdBytes of UTF-8, cut between characters.
QString fitted(const QString &id) {
  if (id.toUtf8().size() <= kMaxIdBytes) return id;
  // Grapheme boundaries keep an accent with its letter and a joined emoji whole.
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, id);
  qsizetype end = 0, bytes = 0;
  for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
    // Counts bytes while `end` counts UTF-16 units. With three-byte characters, 66 make 198 bytes
    // and the next would make 201, so the cut falls after the 66th.
    bytes += QStringView(id).sliced(end, next - end).toUtf8().size();
    if (bytes > kMaxIdBytes) break;
    end = next;
  }
  QString cut = id.left(end);
  // A cut that ends between words leaves no dangling "-".
  while (cut.endsWith(u'-')) cut.chop(1);
  return cut;
}
}  // namespace

NewShingleComposer::NewShingleComposer(ShinglesViewModel &viewModel, platform::AudioRecorder *recorder)
    : viewModel_(viewModel), recorder_(recorder ? recorder : &platform::AudioRecorder::shared()) {
  // The text of an item that could not be stored, to send again.
  inputText = viewModel.unfiledText();
}

NewShingleComposer::NewShingleComposer(std::shared_ptr<ShinglesViewModel> viewModel, platform::AudioRecorder *recorder)
    : NewShingleComposer(*viewModel, recorder) {
  // The delegated constructor has already dereferenced the pointer, so it must not be null.
  keepViewModel_ = std::move(viewModel);
}

NewShingleComposer::~NewShingleComposer() = default;

QString NewShingleComposer::picturesFolder() { return ShinglesRuntime::screenshotFolder(); }

bool NewShingleComposer::attachSession() const {
  return platform::UserDefaults::standard().boolValue(QString::fromLatin1(kAttachSessionKey), false);
}
void NewShingleComposer::setAttachSession(bool on) {
  platform::UserDefaults::standard().set(QString::fromLatin1(kAttachSessionKey), on);
  // The setting lives in UserDefaults and not in a Published field, so observers have to be told
  // by hand.
  publishChange();
}

bool NewShingleComposer::canSend() const {
  if (descriptionTooLong()) return false;
  return !inputText.get().trimmed().isEmpty() || pendingAudioFilename.get() || pendingPhotoFilename.get() ||
         sendableTake();
}

std::optional<QString> NewShingleComposer::descriptionTooLong() const {
  // Measures the untrimmed text in UTF-16 units: surrounding spaces count, and an emoji may count
  // as two or more. A text of exactly the limit passes.
  if (inputText.get().size() <= Shingle::kMaxDescriptionCharacters) return std::nullopt;
  return QStringLiteral("The description is longer than %1 characters, the most an item keeps: shorten it to send.")
      .arg(QLocale(QLocale::English).toString(Shingle::kMaxDescriptionCharacters));
}

std::optional<QString> NewShingleComposer::sendableTake() const {
  const std::optional<QString> take = recorder_->recordingPath.get();
  // With neither a take nor a kept one, both sides are empty and the result is empty too. A new
  // recording under another path is sendable again.
  return take == keptTake_ ? std::nullopt : take;
}

void NewShingleComposer::discardTake() {
  // The first test matters: without it, two empty values would compare equal and the recorder's
  // discard would be skipped.
  if (keptTake_ && recorder_->recordingPath.get() == keptTake_) return;
  recorder_->discard();
}

bool NewShingleComposer::attachPhoto(const QByteArray &imageData) {
  const std::optional<QByteArray> jpeg = normalizedJPEGData(imageData);
  if (!jpeg) return false;
  const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg");
  if (!platform::DocumentStore::writeAtomically(QDir(picturesFolder()).filePath(name), *jpeg)) return false;
  // Set last, so the name refers to a JPEG that is completely written.
  pendingPhotoFilename = name;
  return true;
}

void NewShingleComposer::removePhoto() { pendingPhotoFilename = std::nullopt; }

QString NewShingleComposer::makeItemId(const QString &trimmedText, const std::function<bool(const QString &)> &taken) {
  QString id;
  if (!trimmedText.isEmpty()) {
    QString text = trimmedText.toLower();
    text.replace(u'\n', u' ');
    // For example "Fix A/B menu, don't crash on open" gives "fix-a/b-menu,-don't-crash" here and
    // "fix-a-b-menu-dont-crash" after the replacements below. Skipping empty parts stops double
    // spaces from using up the five words.
    id = text.split(u' ', Qt::SkipEmptyParts).mid(0, 5).join(u'-');
    id.replace(u'/', u'-');
    id.remove(u'\'');
    id.remove(u',');
    // The id names the item's folder and goes into URLs: nothing that could
    // split, escape or hide it there.
    QString safe;
    for (const QChar c : std::as_const(id)) {
      if (c == u'\\' || c == u'?' || c == u'#' || c == u'%' || c == u':' || c.category() == QChar::Other_Control)
        continue;
      safe.append(c);
    }
    while (safe.startsWith(u'.')) safe.remove(0, 1);
    id = fitted(safe);
  }
  if (id.isEmpty())
    id = QStringLiteral("voice-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
  if (!taken || !taken(id)) return id;
  // If "fix-menu" and "fix-menu-2" are taken, the result is "fix-menu-3".
  for (int n = 2;; ++n) {
    const QString next = id + u'-' + QString::number(n);
    if (!taken(next)) return next;
  }
}

QCoro::Task<> NewShingleComposer::stopAndSend() {
  // The wait needs its own flag: setting isSubmitting here would make the send call at the end
  // return at once.
  if (stopping_ || isSubmitting.get()) co_return;
  stopping_ = true;
  const std::weak_ptr<int> alive = life_;
  platform::AudioRecorder &recorder = *recorder_;
  recorder.stop();
  const bool silent = co_await recorder.isSilentTake();
  if (alive.expired()) co_return;
  stopping_ = false;
  if (silent) {
    recorder.discard();
    pendingAudioFilename = std::nullopt;
    silentTakeWarning = QString::fromUtf8(kSilentTakeWarning);
    // Behind the consent, like the first take: a granted microphone records again at once.
    recorder.start();
    co_return;
  }
  silentTakeWarning = std::nullopt;
  // A kept unreadable take gives nothing here, so its name is not put back.
  if (const auto path = sendableTake()) pendingAudioFilename = QFileInfo(*path).fileName();
  co_await send();
}

QCoro::Task<> NewShingleComposer::send() {
  if (isSubmitting.get()) co_return;
  platform::AudioRecorder &recorder = *recorder_;
  const std::optional<QString> recording = sendableTake();
  if (const std::optional<QString> tooLong = descriptionTooLong()) {
    sendError = tooLong;
    co_return;
  }
  const QString text = inputText.get().trimmed();
  if (text.isEmpty() && !pendingAudioFilename.get() && !pendingPhotoFilename.get() && !recording) co_return;
  // Set before the first wait, so a second press during it returns at the top.
  isSubmitting = true;
  sendError = std::nullopt;
  const std::weak_ptr<int> alive = life_;

  std::vector<MediaFile> media;
  if (recording) {
    // The encoder finishes the file after the stop.
    if (recorder.isRecording.get()) recorder.stop();
    co_await recorder.takeWritten();
    if (alive.expired()) co_return;
    const std::optional<QByteArray> audio = readWhole(*recording);
    if (!audio || audio->isEmpty()) {
      // Never thrown away unseen: the composer stays open with the file kept,
      // and what else it holds can still be sent without it.
      keptTake_ = recording;
      // With the name cleared and keptTake_ set, the next send skips the recording and goes out
      // with the text or photo alone.
      pendingAudioFilename = std::nullopt;
      isSubmitting = false;
      sendError = QString::fromUtf8(kUnreadableTakeMessage).arg(*recording);
      co_return;
    }
    media.push_back({*audio, QFileInfo(*recording).fileName()});
  }

  ShinglesViewModel &viewModel = viewModel_;
  // The id is checked against existing records now, before the detached task submits the item.
  const QString id = makeItemId(text, std::bind(&ShinglesViewModel::hasRecord, &viewModel, std::placeholders::_1));
  const ShingleFolder folder = queueOnly.get() ? ShingleFolder::queue : ShingleFolder::agent;
  const bool attach = attachSession();
  std::optional<QString> screenshot;
  if (includeScreenshot.get()) screenshot = ShinglesRuntime::captureScreenshot();

  QStringList imageNames;
  QStringList pictures;
  // The photo goes before the screenshot, and the item's image names keep that order.
  if (pendingPhotoFilename.get()) pictures << *pendingPhotoFilename.get();
  if (screenshot) pictures << *screenshot;
  for (const QString &name : std::as_const(pictures)) {
    // A picture that cannot be read is left out.
    if (const std::optional<QByteArray> bytes = readWhole(QDir(picturesFolder()).filePath(name))) {
      // Bytes and name are added together, so the item names no picture that is absent from its
      // media.
      media.push_back({*bytes, name});
      imageNames << name;
    }
  }

  // The take's bytes are in memory now.
  discardTake();
  // Both callbacks run before the item is filed, so they report that it was handed over and not
  // that it was stored.
  if (onSubmitted) onSubmitted(folder);
  if (onClose) onClose();
  platform::detach(fileItem(viewModel, keepViewModel_, text, attach, id, imageNames, std::move(media), folder));
}

}  // namespace shingles
