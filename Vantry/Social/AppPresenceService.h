// Tells friends the user has the app open (at most once every ten minutes),
// and holds when each friend on screen was last present: restored from the
// remote row cache first, then refreshed from the backend's app_presence.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vantry {

class AppPresenceService : public platform::ObservableObject {
 public:
  static constexpr double kTouchInterval = 600;  // seconds between heartbeats

  static AppPresenceService &shared();
  static void resetSharedForTesting();

  // When each friend was last present; entries are added or replaced, never removed.
  platform::Published<std::map<QString, platform::Date>> lastSeen{this};
  // When this process last sent the heartbeat (memory only).
  std::optional<platform::Date> lastTouch;

  // The heartbeat: with a signed-in user, unless one went out less than ten
  // minutes ago; a failed one lets the next call send at once.
  QCoro::Task<> touch();
  // Fills the entries still missing from the cache.
  void restoreCachedLastSeen(const std::vector<QString> &userIds);
  // Reads the users' rows; a failed or unreadable reply changes nothing.
  QCoro::Task<> refreshLastSeen(std::vector<QString> userIds);
};

}  // namespace vantry
