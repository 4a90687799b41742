// Linux asks no per-app question for the microphone: the app asks once, in a
// sheet inside its own window (Allow / Don't allow), and the media layer keeps
// the answer. Escape, or the sheet closing without a choice, counts as Don't allow.
#pragma once

#include "platform/core/Observable.h"
#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

struct MicrophoneQuestionView : ui::Component<MicrophoneQuestionView> {
  std::function<void(bool allow)> onAnswer;
  ui::View body() const;
};

// The question while it waits for its answer. Main thread.
class MicrophoneQuestion : public platform::ObservableObject {
 public:
  static MicrophoneQuestion &shared();
  platform::Published<bool> asking{this, false};
  // Shows the question; `answer` hears the choice once.
  void ask(std::function<void(bool allow)> answer);
  // Gives the answer (the first one counts) and closes the question.
  void answer(bool allow);

 private:
  std::function<void(bool)> pending_;
};

// The window's content with the question as its sheet while one is asked.
ui::View withMicrophoneQuestion(ui::View content);

// Makes the question the microphone consent's asker. Main thread.
void installMicrophoneQuestion();

}  // namespace vantry
