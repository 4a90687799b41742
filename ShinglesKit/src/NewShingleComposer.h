// What the new-item composer holds and does, apart from its looks: the typed
// text, the voice note, a photo and an optional screenshot become one new item
// with its media, filed into the agent folder (or the queue) through the view
// model after the composer has closed. The recorder HUD's send first stops the
// take and refuses one that heard only silence. Main thread.
#pragma once

#include "ShinglesKit/core/Shingle.h"
#include "ShinglesKit/core/ShingleFolder.h"
#include "ShinglesKit/core/SyncEngine.h"

#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class AudioRecorder;
}

namespace shingles {

class ShinglesViewModel;

class NewShingleComposer : public platform::ObservableObject {
 public:
  static constexpr const char *kAttachSessionKey = "shingles.attachSession";
  static constexpr const char *kSilentTakeWarning =
      "We didn't hear anything on that take \u2014 the mic picked up silence. Check that nothing is covering it "
      "(and that no other app has the mic), then record again.";
  // A take that cannot be read back is kept, and nothing is sent.
  static constexpr const char *kUnreadableTakeMessage =
      "That voice note couldn't be read, so nothing was sent. The recording is kept at %1.";

  // The process-wide recorder unless another is given.
  NewShingleComposer(ShinglesViewModel &viewModel, platform::AudioRecorder *recorder = nullptr);
  // Keeps the view model alive until the last item sent through it is filed.
  NewShingleComposer(std::shared_ptr<ShinglesViewModel> viewModel, platform::AudioRecorder *recorder = nullptr);
  ~NewShingleComposer() override;

  platform::Published<QString> inputText{this};
  platform::Published<std::optional<QString>> pendingPhotoFilename{this};
  platform::Published<std::optional<QString>> pendingAudioFilename{this};
  platform::Published<bool> isSubmitting{this, false};
  platform::Published<bool> includeScreenshot{this, false};
  platform::Published<bool> queueOnly{this, false};
  platform::Published<std::optional<QString>> silentTakeWarning{this};
  platform::Published<std::optional<QString>> sendError{this};

  std::function<void(ShingleFolder)> onSubmitted;
  std::function<void()> onClose;

  platform::AudioRecorder &recorder() const { return *recorder_; }
  ShinglesViewModel &viewModel() const { return viewModel_; }

  // The "shingles.attachSession" setting.
  bool attachSession() const;
  void setAttachSession(bool on);

  // Whether there is anything to send (and nothing past an item's caps).
  bool canSend() const;
  // The sentence for a description past the most a new item takes (said as
  // soon as it is pasted, and nothing is sent); none within it.
  std::optional<QString> descriptionTooLong() const;
  // The recorder's take unless it is one that could not be read: that one is
  // kept where it is and no longer sent.
  std::optional<QString> sendableTake() const;
  // Throws the take away (closing, switching to typing, leaving), except a
  // take that could not be read, which stays on disk.
  void discardTake();
  // The recorder HUD's send: stops the take; a silent one is discarded, warned
  // about and recorded again; otherwise the item is sent.
  QCoro::Task<> stopAndSend();
  // The send button. A second press while the first runs does nothing.
  QCoro::Task<> send();

  // A picked photo stored as JPEG under a fresh name in the pictures folder;
  // false (and nothing kept) when it is no picture.
  bool attachPhoto(const QByteArray &imageData);
  void removePhoto();

  // The item id for a trimmed text: its first five words, lowercased and
  // joined by "-", without characters unsafe in a path or a URL, and cut
  // between characters to at most 200 bytes of UTF-8 (a file name holds 255);
  // "voice-" and eight random hex digits when nothing is left. `taken` says
  // whether an id is already in use: such an id gets "-2", "-3"… instead.
  static QString makeItemId(const QString &trimmedText, const std::function<bool(const QString &)> &taken = {});
  static QString picturesFolder();

 private:
  ShinglesViewModel &viewModel_;
  platform::AudioRecorder *recorder_;
  std::shared_ptr<ShinglesViewModel> keepViewModel_;
  std::optional<QString> keptTake_;
  bool stopping_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace shingles
