// Linux asks no per-app question for the microphone: the app asks once, in a
// small window of its own (Allow / Don't allow), and the media layer keeps the
// answer. Closing the window without a choice counts as Don't allow.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

struct MicrophoneQuestionView : ui::Component<MicrophoneQuestionView> {
  std::function<void(bool allow)> onAnswer;
  ui::View body() const;
};

// Makes the question the microphone consent's asker. Main thread.
void installMicrophoneQuestion();

}  // namespace vantry
