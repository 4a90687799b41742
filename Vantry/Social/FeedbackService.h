// The feedback chat with the developers: the signed-in user's messages of the
// backend table "feedback_messages", loaded into memory and published to the
// account tab and the feedback page. Nothing is stored on the device.
//
// Main thread only.
#pragma once

#include "Social/FeedbackMessage.h"

#include "platform/core/Observable.h"
#include "platform/core/Result.h"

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

  // Replaces the messages with the user's newest 500, oldest first; a failed
  // request or an unreadable reply keeps them. Always ends loaded.
  QCoro::Task<> load();
  // Posts the trimmed text as the user's message and appends the stored row
  // (reloading when the reply has none). Blank text sends nothing. Fails with
  // "Sign in to send feedback." (401) when nobody is signed in, else with the
  // backend's sentence.
  QCoro::Task<platform::Result<std::optional<FeedbackMessage>>> send(QString text);
  // Stamps the developers' unseen replies seen, on the backend and then here;
  // a failure changes nothing and the next call tries again.
  QCoro::Task<> markSeen();
  // Empties the messages and forgets the load state and error.
  void reset();

 private:
  FeedbackService() = default;
};

}  // namespace vantry
