// The feedback chat with the developers: the signed-in user's messages of the
// backend table "feedback_messages", loaded into memory and published to the
// account tab and the feedback page. Nothing is stored on the device.
//
// Main thread only. So far it loads and resets; sending and marking replies
// seen come with the feedback page.
#pragma once

#include "Social/FeedbackMessage.h"

#include "platform/core/Observable.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vantry {

class FeedbackService : public platform::ObservableObject {
 public:
  static FeedbackService &shared();

  platform::Published<std::vector<FeedbackMessage>> messages{this};
  platform::Published<bool> hasLoaded{this, false};
  platform::Published<std::optional<QString>> errorMessage{this};

  // Replaces the messages with the user's (at most the 500 oldest); a failed
  // request or an unreadable reply keeps them. Always ends loaded.
  QCoro::Task<> load();
  // Empties the messages and forgets the load state and error.
  void reset();

 private:
  FeedbackService() = default;
};

}  // namespace vantry
