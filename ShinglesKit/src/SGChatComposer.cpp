/*
 * Draws the message bar beneath a thread and carries a reply from its fields to the owner's store
 * callback. While the recorder reports a running take, the body shows a recorder panel; otherwise
 * it shows chips, a text field and a send button. Both layouts work on one ThreadReplyDraft,
 * obtained through the view context, so what was typed is still there after switching between
 * them. Both routes out end in send(), which clears the draft once the callback reports success.
 * The panel's route first stops the take, rejects a silent one and waits for the file to be
 * written.
 */
#include "SGChatComposer.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"
#include "ShinglesKit/src/NewShingleComposer.h"
#include "ShinglesKit/src/RecorderHUD.h"
#include "ShinglesKit/src/ShinglesClipboard.h"
#include "ShinglesKit/src/ShinglesImages.h"
#include "ShinglesKit/src/ShinglesStyle.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/core/ClockTimers.h"
#include "platform/core/DocumentStore.h"
#include "platform/media/AudioRecorder.h"
#include "platform/system/FilePanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace shingles {

ui::View composerPhotoGlyph(const ui::Font &font, double side) {
  return ui::Image::system(QStringLiteral("photo.fill"))
      .font(font)
      .foregroundStyle(ShinglesTheme::iconColor())
      .frame(side, side);
}

ui::View composerRemoveGlyph() {
  return ui::Image::system(QStringLiteral("xmark.circle.fill")).foregroundStyle(ShinglesTheme::textSecondaryColor());
}

ThreadReplyDraft::ThreadReplyDraft(platform::AudioRecorder *recorder) {
  // A recorder passed in is only borrowed: it must outlive the draft, and ownRecorder_ stays
  // empty. Without one the draft creates and owns its own. Either way recorder_ is set before the
  // constructor returns, which is why recorder() can dereference it without a check.
  if (!recorder) ownRecorder_ = std::make_unique<platform::AudioRecorder>();
  recorder_ = recorder ? recorder : ownRecorder_.get();
}

// Defined here rather than in the header because AudioRecorder is only forward declared there, and
// unique_ptr needs the complete type to delete it.
ThreadReplyDraft::~ThreadReplyDraft() = default;

// Static, with the draft passed as a shared_ptr by value: the coroutine frame then holds the
// draft, so the lines after each co_await still have an object to write to if the view has gone
// meanwhile.
QCoro::Task<> ThreadReplyDraft::send(std::shared_ptr<ThreadReplyDraft> self, Deliver deliver) {
  // No co_await lies between this test and setting isSending below, so on the main thread a second
  // press cannot slip in between them.
  if (self->isSending.get()) co_return;
  QStringList attachments;
  // The photo goes first, as Deliver expects. With only a voice note pending, its name sits at
  // index 0, so a position alone does not tell the kind of file.
  if (const auto &photo = self->pendingPhotoFilename.get()) attachments << *photo;
  if (const auto &audio = self->pendingAudioFilename.get()) attachments << *audio;
  // A trimmed copy goes out and the field itself is not touched: "  hi " is delivered as "hi".
  // Text made of spaces counts as empty, which still sends when something is attached.
  const QString text = self->inputText.get().trimmed();
  if (text.isEmpty() && attachments.isEmpty()) co_return;
  self->isSending = true;
  self->sendError = std::nullopt;
  // An empty callback counts as success, so the draft is then cleared just as after a stored
  // reply.
  const platform::Result<void> stored = deliver ? co_await deliver(text, attachments) : platform::Result<void>::success();
  // Reset before the result is looked at, so that a failed reply can be sent again.
  self->isSending = false;
  if (!stored) {
    // Kept as it was, so nothing the tester wrote is lost.
    self->sendError = stored.error().description;
    co_return;
  }
  self->inputText = QString();
  self->pendingPhotoFilename = std::nullopt;
  self->pendingAudioFilename = std::nullopt;
}

QCoro::Task<> ThreadReplyDraft::stopAndSend(std::shared_ptr<ThreadReplyDraft> self, Deliver deliver) {
  // Two flags cover two stretches of time. stopping_ spans the wait for the silence check and the
  // finished file, when isSending is still false; isSending spans the delivery.
  if (self->stopping_ || self->isSending.get()) co_return;
  self->stopping_ = true;
  platform::AudioRecorder &recorder = self->recorder();
  recorder.stop();
  const bool silent = co_await recorder.isSilentTake();
  // Nothing is sent on this path. Typed text and a pending photo stay in the draft, and the new
  // take starts only after the silent one has been discarded.
  if (silent) {
    self->stopping_ = false;
    recorder.discard();
    self->pendingAudioFilename = std::nullopt;
    self->silentTakeWarning = QString::fromUtf8(NewShingleComposer::kSilentTakeWarning);
    recorder.start();
    co_return;
  }
  // The encoder finishes the file after the stop; the name goes out only then.
  co_await recorder.takeWritten();
  // The file is complete from here on, and send() guards the rest through isSending.
  self->stopping_ = false;
  self->silentTakeWarning = std::nullopt;
  // Only the last path component is kept: "/a/b/take.x" becomes "take.x". If the recorder has no
  // path, the pending name stays as it was and send() decides whether there is anything to
  // deliver.
  if (const auto path = recorder.recordingPath.get()) self->pendingAudioFilename = QFileInfo(*path).fileName();
  co_await send(self, std::move(deliver));
}

// The typed text and the photo are left alone, so the typing layout shows them again. The recorder
// is stopped before its take is discarded, the same order as in stopAndSend().
void ThreadReplyDraft::leaveRecording() {
  recorder_->stop();
  recorder_->discard();
  pendingAudioFilename = std::nullopt;
}

bool ThreadReplyDraft::attachPhoto(const QByteArray &data) {
  // Converted before anything is written: data that cannot be turned into a JPEG leaves both the
  // folder and the currently pending photo as they were.
  const std::optional<QByteArray> jpeg = normalizedJPEGData(data);
  if (!jpeg) return false;
  // A UUID without braces has 36 characters, so with ".jpg" the name has 40. A new name for each
  // pick means an earlier picture is not overwritten.
  const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg");
  if (!platform::DocumentStore::writeAtomically(QDir(NewShingleComposer::picturesFolder()).filePath(name), *jpeg))
    return false;
  // Set only after the write has succeeded, so the draft does not name a file that failed to be
  // stored.
  pendingPhotoFilename = name;
  return true;
}

void ThreadReplyDraft::removePhoto() { pendingPhotoFilename = std::nullopt; }

void ThreadReplyDraft::removeVoiceNote() {
  recorder_->discard();
  pendingAudioFilename = std::nullopt;
}

namespace {

// Once per draft, 0.35 s after the composer first shows, unless a take runs by
// then. The microphone's one-time consent comes first, inside start().
void armReplyOnce(const std::shared_ptr<ThreadReplyDraft> &draft) {
  if (draft->didArm || draft->recorder().isRecording.get()) return;
  // Set when the timer is scheduled, not when it fires, so a second appearance within the delay
  // does not schedule another start. A take already running returns earlier and leaves the flag
  // unset.
  draft->didArm = true;
  std::weak_ptr<ThreadReplyDraft> weak = draft;
  platform::Clock::schedule(ThreadReplyDraft::kAutoArmDelay, [weak] {
    // Looked at again because the microphone button may have started a take during the delay. The
    // weak pointer keeps a waiting timer from holding the draft alive.
    const auto d = weak.lock();
    if (d && !d->recorder().isRecording.get()) d->recorder().start();
  });
}

// The picker can still be open when the composer has gone, so its answer holds the draft weakly. A
// vanished draft, a failed answer or an empty choice changes nothing; of several files the first
// is taken.
void pickReplyPhoto(const std::shared_ptr<ThreadReplyDraft> &draft) {
  std::weak_ptr<ThreadReplyDraft> weak = draft;
  platform::FilePanel::pickPhotos(false, [weak](platform::FilePanelAnswer answer) {
    const auto draft = weak.lock();
    if (!draft || !answer || answer.value().empty()) return;
    QFile file(answer.value().front());
    if (file.open(QIODevice::ReadOnly)) draft->attachPhoto(file.readAll());
  });
}

// One colour serves both parts: at 12% opacity it fills the capsule, at full strength it draws the
// contents. The label is shown and also spoken on the button, so "Photo" gives "Remove Photo".
ui::View replyChip(const QString &symbol, const QString &label, ui::Color color, std::function<void()> remove,
              const QString &identifier) {
  return ui::View(ui::HStack(ui::VerticalAlignment::center(), 6.0,
                             {ui::Image::system(symbol),
                              ui::View(ui::Text(label)).font(ui::Font::caption().weight(ui::Font::Weight::medium)),
                              ui::View(ui::Button(std::move(remove), composerRemoveGlyph()))
                                  .buttonStyle(ui::PlainButtonStyle())
                                  .accessibilityLabel(QStringLiteral("Remove ") + label)
                                  .accessibilityIdentifier(identifier)}))
      .padding(ui::EdgeInsets(6, 10, 6, 10))
      .background(ui::View(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(color.opacity(0.12))))
      .foregroundStyle(color);
}

}  // namespace

ui::View SGChatComposer::body(ui::Context &ctx) const {
  auto &probe = ScrollPerfProbe::shared();
  if (probe.isRecording) probe.noteComposerBuild();
  const auto make = makeDraft;
  const std::shared_ptr<ThreadReplyDraft> draft =
      ctx.stateObject<ThreadReplyDraft>([make] { return make ? make() : new ThreadReplyDraft(); });
  ctx.observe(*draft);
  const ShinglesTheme &t = ShinglesTheme::current();
  // The callbacks below capture copies of the fields and not `this`, since they run after body()
  // has returned, when this component value may no longer exist.
  const ThreadReplyDraft::Deliver deliver = onSend;
  platform::AudioRecorder &recorder = draft->recorder();

  ui::View content = ui::EmptyView();
  if (recorder.isRecording.get()) {
    const ui::Binding<bool> focus = focused;
    const auto scroll = onScrollToBottom;
    // onSettings and includeScreenshot stay unset, so the panel shows neither of those controls
    // here.
    RecorderHUD hud;
    hud.duration = recorder.durationText();
    hud.onSwitchToTyping = [draft, focus, scroll] {
      // Recording ends before focus is requested, because the text field that takes the focus
      // belongs to the other layout.
      draft->leaveRecording();
      focus.set(true);
      if (scroll) scroll();
    };
    hud.onSend = [draft, deliver] { platform::detach(ThreadReplyDraft::stopAndSend(draft, deliver)); };
    hud.sendDisabled = sendDisabled;
    hud.warning = draft->silentTakeWarning.get();
    // In field order: stack spacing 10, duration font size 24, vertical padding of the send button
    // 9.
    hud.metrics = {10, 24, 9};
    // The same minimum height as the typing box below, so switching layouts does not shrink this
    // part under 80 points.
    content = ui::View(hud).frame(ui::FrameLimits{.minHeight = 80});
  } else {
    ui::Views chips;
    if (draft->pendingAudioFilename.get())
      chips.push_back(replyChip(QStringLiteral("waveform"), QStringLiteral("Voice note"), t.info,
                           [draft] { draft->removeVoiceNote(); }, QStringLiteral("composer-remove-voice-note")));
    if (draft->pendingPhotoFilename.get())
      chips.push_back(replyChip(QStringLiteral("photo.fill"), QStringLiteral("Photo"), t.success,
                           [draft] { draft->removePhoto(); }, QStringLiteral("composer-remove-photo")));
    // Must be read before the spacer is added; after that the list is never empty and the chip row
    // would show with no chips in it.
    const bool hasChips = !chips.empty();
    chips.push_back(ui::Spacer());

    const ui::View mic = ui::View(ui::Button([draft] { draft->recorder().start(); },
                                             ui::View(ui::Image::system(QStringLiteral("mic.fill")))
                                                 .font(ui::Font::title2())
                                                 .foregroundStyle(t.icon)
                                                 .frame(32, 32)))
                             .buttonStyle(ui::PlainButtonStyle())
                             .accessibilityLabel(QStringLiteral("Record a voice note"))
                             .accessibilityIdentifier(QStringLiteral("composer-mic"));
    const ui::View photo = ui::View(ui::Button([draft] { pickReplyPhoto(draft); }, composerPhotoGlyph(ui::Font::title2(), 32)))
                               .buttonStyle(ui::PlainButtonStyle())
                               .accessibilityLabel(QStringLiteral("Attach a photo"))
                               .accessibilityIdentifier(QStringLiteral("composer-photo"));
    // Reads and writes go straight to the draft, so clearing inputText in send() also empties the
    // field.
    const ui::Binding<QString> text([draft] { return draft->inputText.get(); },
                                    [draft](const QString &v) { draft->inputText = v; });
    const ui::View field = ui::View(ui::TextField(QString(), text, ui::Axis::vertical, QStringLiteral("Message\u2026")))
                               .font(ui::Font::title3())
                               .lineLimit(1, 5)
                               .textFieldStyle(ui::TextFieldStyle::plain)
                               .focused(focused)
                               .padding(ui::Edges::vertical(), 6)
                               .accessibilityIdentifier(QStringLiteral("composer-text"));
    // Aligned at the bottom so that the two buttons stay beside the last line while the field
    // grows from one line to five.
    const ui::View box =
        ui::View(ui::HStack(ui::VerticalAlignment::bottom(), 8.0, {mic, photo, field}))
            .padding(ui::EdgeInsets(8, 12, 8, 12))
            .frame(ui::FrameLimits{.minHeight = 80, .alignment = ui::Alignment::bottom()})
            .background(ui::View(ui::RoundedRectangle(26).fill(t.surface)))
            .overlay(ui::View(ui::RoundedRectangle(26).stroke(t.separator, 0.5)));
    // The button does not look at the text or at a reply under way; send() returns early in those
    // cases.
    const ui::View send =
        ui::View(ui::Button([draft, deliver] { platform::detach(ThreadReplyDraft::send(draft, deliver)); },
                            ui::View(ui::Image::system(QStringLiteral("arrow.up")))
                                .font(ui::Font::headline().bold())
                                .foregroundStyle(t.onAccent)
                                .frame(40, 40)
                                .background(ui::View(ui::Circle().fill(t.accentFill)))
                                .shadow(t.accentFill.opacity(0.35), 6, 0, 2)))
            .buttonStyle(ui::PlainButtonStyle())
            .disabled(sendDisabled)
            // The message field keeps Return for its lines; Control+Return sends, as desktop chats do.
            .keyboardShortcut(ui::KeyboardShortcut{Qt::Key_Return, {}, ui::Keys::command})
            .accessibilityLabel(QStringLiteral("Send"))
            .accessibilityIdentifier(QStringLiteral("composer-send"));
    content = ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                         {ui::when(hasChips, [&] { return ui::View(ui::HStack(ui::VerticalAlignment::center(), 8.0, std::move(chips))); }),
                          ui::HStack(ui::VerticalAlignment::bottom(), 10.0, {box, send})});
  }
  // A reply that could not be stored says why, under what is kept; so does a
  // voice note that could not start.
  ctx.observe(recorder);
  // The reason a reply failed takes precedence over the recorder's message. During a take the
  // recorder's message is held back, while a send error still shows above the panel.
  std::optional<QString> error = draft->sendError.get();
  if (!error && !recorder.isRecording.get()) error = recorder.errorMessage.get();
  const ui::View errorLine = ui::when(error.has_value(), [&] {
    return shinglesCopyableError(ui::View(ui::Text(error.value_or(QString())))
                                     .font(ui::Font::footnote())
                                     .foregroundStyle(t.danger)
                                     .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
                                     .accessibilityIdentifier(QStringLiteral("composer-send-error")),
                                 error);
  });
  // Every message sent from here is a verdict: the tester should know it.
  const ui::View noteLine = ui::when(!note.isEmpty(), [&] {
    return ui::View(ui::Label(note, QStringLiteral("info.circle")))
        .font(ui::Font::caption())
        .foregroundStyle(t.textSecondary)
        .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
        .accessibilityIdentifier(QStringLiteral("composer-verdict-note"));
  });
  const ui::View stack = ui::View(ui::VStack(ui::HorizontalAlignment::center(), 10.0, {noteLine, errorLine, content}))
                             .padding(ui::EdgeInsets(10, 14, 8, 14));
  // onAppear can run more than once for the same draft; armReplyOnce() sees to it that only one
  // delayed start is scheduled.
  return shinglesBarBackground(autoArm ? stack.onAppear([draft] { armReplyOnce(draft); }) : stack, ui::Alignment::top());
}

}  // namespace shingles
