// A screen that files one item made of a voice note alone: it records as it
// is shown (behind the one-time microphone consent), shows the running
// duration and three switches, and then throws the take away or files it.
// It owns a recorder of its own, never the tool's shared one. The filing runs
// after the screen has closed. Main thread.
#pragma once

#include "ShinglesKit/core/ShingleFolder.h"
#include "ShinglesKit/core/ShinglesConfig.h"
#include "ShinglesKit/core/SyncEngine.h"

#include "platform/core/Observable.h"
#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class AudioRecorder;
}

namespace shingles {

class ShinglesViewModel;

// What the screen holds and does, apart from its looks.
class AudioOnlyShingle : public platform::ObservableObject {
 public:
  // Takes go into `takeFolder` (the recorder's usual folder unless given).
  explicit AudioOnlyShingle(std::shared_ptr<ShinglesViewModel> viewModel, std::optional<QString> takeFolder = {});
  ~AudioOnlyShingle() override;

  platform::Published<bool> isSubmitting{this, false};
  platform::Published<bool> includeScreenshot{this, false};
  platform::Published<bool> queueOnly{this, false};
  // Why the last commit filed nothing; the screen stays open.
  platform::Published<std::optional<QString>> commitError{this};

  std::function<void(ShingleFolder)> onSubmitted;
  // Closes the screen.
  std::function<void()> onClose;

  platform::AudioRecorder &recorder() const { return *recorder_; }
  // The setting shared with the new-item composer.
  bool attachSession() const;
  void setAttachSession(bool on);

  // "Cancel": the take is stopped and deleted, and the screen closes.
  void cancel();
  // "Commit": the take becomes an item filed after the screen has closed.
  // Without a take nothing happens; a take that cannot be read is kept, said
  // and not filed. A second press while the first runs does nothing.
  QCoro::Task<> commit();

  // Builds the record (description, session placement, times) and files it
  // with its media.
  static QCoro::Task<> fileVoiceNote(std::shared_ptr<ShinglesViewModel> viewModel, bool attach, QString id,
                                     QStringList imageNames, std::vector<MediaFile> media, ShingleFolder folder);

 private:
  std::shared_ptr<ShinglesViewModel> viewModel_;
  std::unique_ptr<platform::AudioRecorder> recorder_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

struct AudioOnlyShingleView : ui::Component<AudioOnlyShingleView> {
  ShinglesConfig config;
  std::function<void(ShingleFolder)> onSubmitted;
  std::function<void()> onClose;
  // Files the item; made from `config` once per screen when not given.
  std::shared_ptr<ShinglesViewModel> viewModel;
  std::optional<QString> takeFolder;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
