// The floating card in which a tester files a new item. It opens small and
// recording (behind the one-time microphone consent), with the recorder HUD;
// switching to typing expands it into a chat-style composer with a message
// field, a mic, a photo picker, attachment chips and a send button. Sending is
// NewShingleComposer's; the card measures its collapsed height for its host.
#pragma once

#include "ShinglesKit/core/ShingleFolder.h"
#include "ShinglesKit/core/ShinglesConfig.h"

#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class AudioRecorder;
}

namespace shingles {

class ShinglesViewModel;

// The collapsed HUD's measured height; the larger wins.
struct CollapsedRecorderHeightKey {
  using Value = double;
  static Value defaultValue() { return 0; }
  static void reduce(Value &value, const Value &next) {
    if (next > value) value = next;
  }
};

struct NewShingleChatView : ui::Component<NewShingleChatView> {
  // Files the item; made from `config` for the card alone when not given.
  std::shared_ptr<ShinglesViewModel> viewModel;
  std::function<void(ShingleFolder)> onSubmitted;
  // Closes the host's card; without it the environment's dismiss action does.
  std::function<void()> onClose;
  std::function<void(double)> onCollapsedHeightChange;
  std::optional<ShinglesConfig> config;
  // The tool's one recorder unless another is given.
  platform::AudioRecorder *recorder = nullptr;

  // The form for hosts without a view model of their own.
  static NewShingleChatView forConfig(ShinglesConfig config, std::function<void(ShingleFolder)> onSubmitted,
                                      std::function<void(double)> onCollapsedHeightChange);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
