// Reads the recorded video verification sessions per user for the verification
// calendar: "video_verification_sessions.json" in Documents (user id → sessions)
// and a signed-out copy in user defaults. Nothing in the system writes either.
//
// Contract: one process-wide instance, used from the main thread; loads run
// synchronously on the store's own serial queue while the caller waits.
#pragma once

#include "VideoVerificationSession.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"
#include "platform/core/SerialQueue.h"

#include <QString>

#include <vector>

namespace vantry {

class VideoVerificationSessionStore : public platform::ObservableObject {
 public:
  static constexpr const char *kFileName = "video_verification_sessions.json";
  static constexpr const char *kGuestKey = "video_verification_sessions_guest";

  static VideoVerificationSessionStore &shared();
  static void resetSharedForTesting();

  VideoVerificationSessionStore();

  platform::Published<std::vector<VideoVerificationSession>> sessions{this};
  QString currentUserId;

  void loadForUser(const QString &userId);
  // The sessions of `sessions` that start on the local calendar day of `date`.
  std::vector<VideoVerificationSession> sessionsOnDay(platform::Date date) const;

 private:
  platform::SerialQueue queue_{QStringLiteral("VideoVerificationSessionStore")};
};

}  // namespace vantry
