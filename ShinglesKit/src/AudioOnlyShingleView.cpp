/*
 * Records a voice note from the moment its screen appears and files it as a new item on Commit.
 * The model object owns the recorder and the switches' state, and the view observes both model and
 * recorder. A commit stops the recorder, waits for the finished file and reads it into memory;
 * only then does it close the screen and leave the filing to a detached task that works on its own
 * copies. If the take cannot be read, the screen stays open with an error instead.
 */
#include "AudioOnlyShingleView.h"

#include "ShinglesKit/src/NewShingleComposer.h"
#include "ShinglesKit/src/ShinglesRuntime.h"
#include "ShinglesKit/src/ShinglesStyle.h"
#include "ShinglesKit/src/ShinglesTheme.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shingles {

namespace {
// Nothing is returned only when the file cannot be opened. A failed read can look like an empty
// file, since readAll reports no error, so the caller has to check for empty bytes as well.
std::optional<QByteArray> fileBytes(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}
}  // namespace

AudioOnlyShingle::AudioOnlyShingle(std::shared_ptr<ShinglesViewModel> viewModel, std::optional<QString> takeFolder)
    : viewModel_(std::move(viewModel)),
      recorder_(std::make_unique<platform::AudioRecorder>(takeFolder.value_or(platform::AudioRecorder::defaultFolder()))) {}

// Defined here, where AudioRecorder is a complete type, as destroying the recorder requires.
AudioOnlyShingle::~AudioOnlyShingle() = default;

// Read from the user defaults under the composer's key on every call, so the choice is shared with
// whatever else uses that key. It is off until it has been set.
bool AudioOnlyShingle::attachSession() const {
  return platform::UserDefaults::standard().boolValue(QString::fromLatin1(NewShingleComposer::kAttachSessionKey), false);
}
void AudioOnlyShingle::setAttachSession(bool on) {
  platform::UserDefaults::standard().set(QString::fromLatin1(NewShingleComposer::kAttachSessionKey), on);
  // The value lives in the user defaults and not in a published field, so observers have to be
  // told by hand.
  publishChange();
}

void AudioOnlyShingle::cancel() {
  // A running take is stopped before it is discarded, and the screen closes last.
  if (recorder_->isRecording.get()) recorder_->stop();
  recorder_->discard();
  if (onClose) onClose();
}

QCoro::Task<> AudioOnlyShingle::commit() {
  // The flag is set before the first suspension, so a second tap during the wait for the file ends
  // here and cannot file the note twice.
  if (isSubmitting.get()) co_return;
  platform::AudioRecorder &recorder = *recorder_;
  if (recorder.isRecording.get()) recorder.stop();
  const std::optional<QString> take = recorder.recordingPath.get();
  // Without a take there is nothing to file: the screen stays as it was, with no error and the
  // flag still unset.
  if (!take) co_return;
  isSubmitting = true;
  commitError = std::nullopt;
  // The model can be destroyed while this coroutine waits. The weak pointer to its life token
  // shows that afterwards without touching any member.
  const std::weak_ptr<int> alive = life_;
  const std::shared_ptr<ShinglesViewModel> viewModel = viewModel_;
  // The check lets a candidate id that already has a record be recognised.
  const QString id = NewShingleComposer::makeItemId(
      QString(), [viewModel](const QString &candidate) { return viewModel->hasRecord(candidate); });
  // The screen as it is now, before anything closes.
  std::optional<QString> screenshot;
  if (includeScreenshot.get()) screenshot = ShinglesRuntime::captureScreenshot();

  // The encoder completes the file after the stop.
  co_await recorder.takeWritten();
  // Past this point members are used again, and the recorder reference belongs to the model too,
  // so a dead model must end the coroutine here.
  if (alive.expired()) co_return;
  const std::optional<QByteArray> audio = fileBytes(*take);
  // An empty file counts as unreadable, or a note without sound would be filed and its take
  // discarded.
  if (!audio || audio->isEmpty()) {
    // Never deleted nor left out unseen: the screen stays open with the file kept.
    isSubmitting = false;
    // Names the kept file's path. With the flag cleared the buttons work again, and another Commit
    // starts from the recorder's current path.
    commitError = QString::fromUtf8(NewShingleComposer::kUnreadableTakeMessage).arg(*take);
    co_return;
  }
  std::vector<MediaFile> media{{*audio, QFileInfo(*take).fileName()}};
  QStringList imageNames;
  if (screenshot)
    if (const auto bytes = fileBytes(QDir(ShinglesRuntime::screenshotFolder()).filePath(*screenshot))) {
      // Bytes and name are added together, so the item never names an image that is not sent. A
      // screenshot that cannot be read is left out and the voice note is still filed.
      media.push_back({*bytes, *screenshot});
      imageNames << *screenshot;
    }
  // This switch and the session setting are read after the wait, so a change made while the file
  // was being finished still counts; the screenshot switch was read before it.
  const ShingleFolder folder = queueOnly.get() ? ShingleFolder::queue : ShingleFolder::agent;
  const bool attach = attachSession();
  // The take's bytes are in memory now.
  recorder.discard();
  // Closing may destroy the model, so from here on only locals are used, apart from the callback
  // itself. The submitting flag stays set, which keeps the buttons disabled until the screen is
  // gone.
  if (onSubmitted) onSubmitted(folder);
  if (onClose) onClose();
  platform::detach(fileVoiceNote(viewModel, attach, id, imageNames, std::move(media), folder));
}

// Takes everything by value, because it runs detached and may outlast the screen, the model and
// the caller's locals.
QCoro::Task<> AudioOnlyShingle::fileVoiceNote(std::shared_ptr<ShinglesViewModel> viewModel, bool attach, QString id,
                                              QStringList imageNames, std::vector<MediaFile> media, ShingleFolder folder) {
  // Asked for even when the session is not to be attached, as it is then noted as a candidate.
  const std::optional<QString> session = co_await ShinglesRuntime::currentSessionId();
  Shingle item;
  item.id = id;
  if (attach)
    item.sessionId = session;
  else
    item.candidateSessionId = session;
  // Follows the session actually found: with the switch on but no current session, the text is
  // plain "Voice note".
  item.description = item.sessionId ? QStringLiteral("Voice note (session attached)") : QStringLiteral("Voice note");
  item.imageUrls = imageNames;
  item.createdAt = isoTimestampNow();
  // Copied rather than read again, so a new item's two times are equal.
  item.updatedAt = item.createdAt;
  item.platform = Shingle::hostPlatform();
  co_await viewModel->submit(std::move(item), folder, std::move(media));
}

namespace {

// The plain style leaves the capsule to the caller: Cancel strokes an outline over it, Commit
// fills one behind it.
ui::View capsuleButton(std::function<void()> action, ui::View label, const QString &id) {
  return ui::View(ui::Button(std::move(action),
                             label.font(ui::Font::headline()).padding(ui::Edges::horizontal(), 32).padding(ui::Edges::vertical(), 12)))
      .buttonStyle(ui::PlainButtonStyle())
      .accessibilityIdentifier(id);
}

ui::View switchRow(const QString &title, ui::Binding<bool> isOn, const QString &id) {
  return ui::View(ui::Toggle(title, std::move(isOn)))
      .font(ui::Font::subheadline())
      .padding(ui::Edges::horizontal(), 40)
      .accessibilityIdentifier(id);
}

// Makes a two-way binding from a pointer to a published member. Both closures share ownership of
// the model, so the binding cannot outlive it.
template <class T>
ui::Binding<T> bind(const std::shared_ptr<AudioOnlyShingle> &m, platform::Published<T> AudioOnlyShingle::*field) {
  return ui::Binding<T>([m, field] { return ((*m).*field).get(); }, [m, field](const T &v) { (*m).*field = v; });
}

}  // namespace

ui::View AudioOnlyShingleView::body(ui::Context &ctx) const {
  const ShinglesTheme &t = ShinglesTheme::current();
  // Made once and kept across passes, so a redraw does not lose the take. Without a view model
  // from outside it makes its own from the config.
  const auto model = ctx.stateObject<AudioOnlyShingle>([this] {
    return new AudioOnlyShingle(viewModel ? viewModel : std::make_shared<ShinglesViewModel>(config), takeFolder);
  });
  ctx.observe(*model);
  // Observed separately from the model, since the running time shown below comes from the
  // recorder.
  platform::AudioRecorder &recorder = ctx.observe(model->recorder());
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  // Both callbacks are set again on each pass, so the model calls the ones this pass was given.
  model->onSubmitted = onSubmitted;
  model->onClose = [dismiss, onClose = onClose] {
    dismiss();
    if (onClose) onClose();
  };
  const bool submitting = model->isSubmitting.get();

  ui::Views rows;
  rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 6.0,
                            {ui::View(ui::Circle().fill(t.danger)).frame(10, 10),
                             ui::View(ui::Text(QStringLiteral("Recording"))).font(ui::Font::headline()).foregroundStyle(t.danger)}));
  rows.push_back(ui::View(ui::Text(recorder.durationText()))
                     .font(ui::Font::system(36, ui::Font::Weight::light, ui::Font::Design::monospaced))
                     .accessibilityIdentifier(QStringLiteral("audio-only-duration")));
  if (ShinglesRuntime::canAttachSession())
    rows.push_back(switchRow(QStringLiteral("Attach current session"),
                             ui::Binding<bool>([model] { return model->attachSession(); },
                                               [model](const bool &on) { model->setAttachSession(on); }),
                             QStringLiteral("audio-only-attach-session")));
  rows.push_back(switchRow(QStringLiteral("Include a screenshot of the current screen"),
                           bind(model, &AudioOnlyShingle::includeScreenshot), QStringLiteral("audio-only-screenshot")));
  rows.push_back(switchRow(QStringLiteral("Add to queue (don't work on it yet)"), bind(model, &AudioOnlyShingle::queueOnly),
                           QStringLiteral("audio-only-queue")));
  if (const auto error = model->commitError.get())
    rows.push_back(ui::View(ui::Text(*error))
                       .font(ui::Font::footnote())
                       .foregroundStyle(t.danger)
                       .multilineTextAlignment(ui::TextAlignment::center)
                       .fixedSize(false, true)
                       .padding(ui::Edges::horizontal(), 40)
                       .accessibilityIdentifier(QStringLiteral("audio-only-error")));

  const ui::Capsule pill(ui::RoundedCornerStyle::continuous);
  const ui::View stopGlyph = ui::Image::system(QStringLiteral("stop.circle.fill"));
  const ui::View cancel =
      capsuleButton([model] { model->cancel(); },
                    ui::View(ui::HStack({stopGlyph, ui::Text(QStringLiteral("Cancel"))})).foregroundStyle(t.danger),
                    QStringLiteral("audio-only-cancel"))
          .overlay(pill.stroke(t.danger, 1.5));
  // The tap returns at once while the commit runs on. This closure owns a share of the model but
  // the running coroutine does not, hence the life check in commit.
  const ui::View commit =
      capsuleButton([model] { platform::detach(model->commit()); },
                    ui::View(ui::HStack({submitting ? ui::View(ui::ProgressView().controlSize(ui::ControlSize::small)) : stopGlyph,
                                         ui::Text(QStringLiteral("Commit"))}))
                        .foregroundStyle(t.onAccent),
                    QStringLiteral("audio-only-commit"))
          .background(pill.fill(submitting ? t.neutral : t.accentFill));
  // Covers both buttons, so a take cannot be cancelled from the screen while it is being
  // committed. The switches stay usable.
  rows.push_back(ui::View(ui::HStack(ui::VerticalAlignment::center(), 16.0, {cancel, commit})).disabled(submitting));

  // There is no record button: appearing is what starts the recorder.
  const ui::View content = ui::View(ui::VStack(ui::HorizontalAlignment::center(), 20.0,
                                               {ui::VStack(ui::HorizontalAlignment::center(), 16.0, std::move(rows))}))
                               .padding()
                               .navigationTitle(QStringLiteral("Audio Todo"))
                               .onAppear([model] { model->recorder().start(); });
  return shinglesThemed(ui::NavigationStack(content));
}

}  // namespace shingles
