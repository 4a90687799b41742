// The chat composer at the foot of an item's thread, and the small pieces
// the new-item composer shares with it.
#pragma once

#include "platform/core/Observable.h"
#include "platform/core/Result.h"
#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/Font.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class AudioRecorder;
}

namespace shingles {

// The picture-picker label: a photo symbol in the theme's icon colour, in a
// square of `side` points.
ui::View composerPhotoGlyph(const ui::Font &font, double side);

// The label of every remove-attachment button.
ui::View composerRemoveGlyph();

// One reply being written: its text, at most one photo and one voice note.
// A send hands them on and keeps them until the owner has stored them; a
// failure leaves them in place with its reason. Main thread.
class ThreadReplyDraft : public platform::ObservableObject {
 public:
  // Stores a reply (trimmed text, the photo's then the voice note's file name).
  using Deliver = std::function<QCoro::Task<platform::Result<void>>(QString text, QStringList attachments)>;
  static constexpr double kAutoArmDelay = 0.35;

  // Its own recorder unless one is given (tests).
  explicit ThreadReplyDraft(platform::AudioRecorder *recorder = nullptr);
  ~ThreadReplyDraft() override;

  platform::Published<QString> inputText{this};
  platform::Published<std::optional<QString>> pendingPhotoFilename{this};
  platform::Published<std::optional<QString>> pendingAudioFilename{this};
  platform::Published<std::optional<QString>> silentTakeWarning{this};
  platform::Published<std::optional<QString>> sendError{this};
  platform::Published<bool> isSending{this, false};
  bool didArm = false;

  platform::AudioRecorder &recorder() const { return *recorder_; }

  // Nothing to send (blank text, nothing attached) leaves the text alone; a
  // press while a reply is on its way does nothing.
  static QCoro::Task<> send(std::shared_ptr<ThreadReplyDraft> self, Deliver deliver);
  // The recorder panel's send: a silent take is discarded, warned about and
  // recorded again; a good one is attached and sent with the rest.
  static QCoro::Task<> stopAndSend(std::shared_ptr<ThreadReplyDraft> self, Deliver deliver);
  // Back to typing: the take is discarded.
  void leaveRecording();
  // A picked photo as JPEG under a fresh name in the pictures folder; false
  // when it is no picture. A later pick replaces the pending one.
  bool attachPhoto(const QByteArray &data);
  void removePhoto();
  void removeVoiceNote();

 private:
  std::unique_ptr<platform::AudioRecorder> ownRecorder_;
  platform::AudioRecorder *recorder_;
  bool stopping_ = false;
};

struct SGChatComposer : ui::Component<SGChatComposer> {
  bool autoArm = false;
  bool sendDisabled = false;
  // A line above the composer (what sending means); none when empty.
  QString note;
  ui::Binding<bool> focused = ui::Binding<bool>::constant(false);
  ThreadReplyDraft::Deliver onSend;
  std::function<void()> onScrollToBottom;
  // Tests hand in a draft with a recorder of their own.
  std::function<ThreadReplyDraft *()> makeDraft;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
