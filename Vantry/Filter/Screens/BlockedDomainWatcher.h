// Turns the filter daemon's DNS verdicts into "a site on your block list was
// just looked up": while the filter is on it asks the daemon for its diagnostic
// snapshot every 4 seconds, keeps the recent hits the menu-bar panel lists and
// raises the alert for the newest one when alerts are on. Main thread only; one
// poll at a time, each bounded by the controller's reply time-out, so a daemon
// that never answers holds up no later poll.
#pragma once

#include "filter-model/src/FilterDiagSnapshot.h"
#include "filter-model/src/FilterDomainRules.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace platform {
class UserDefaults;
}

namespace vantry {

// One surfaced blocked lookup: the block-list entry that matched, the name looked up, the event's time.
struct BlockedDomainHit {
  QString domain;
  QString qname;
  platform::Date at;
  bool operator==(const BlockedDomainHit &) const = default;
};

class BlockedDomainWatcher : public platform::ObservableObject {
 public:
  static constexpr double kPollSeconds = 4;
  static constexpr double kQuietSeconds = 180;
  static constexpr size_t kRecentCount = 8;
  static constexpr const char *kAlertsKey = "filter.blockedAlerts";

  static BlockedDomainWatcher &shared();
  static void resetSharedForTesting();
  BlockedDomainWatcher();
  ~BlockedDomainWatcher() override;

  // The recent hits, newest first, at most 8.
  platform::Published<std::vector<BlockedDomainHit>> recentBlocks{this};

  // Refreshes the run state and starts the 4-second poll; repeated calls are ignored.
  void start();
  bool isStarted() const { return timer_ != nullptr; }
  // One poll; a tick during a poll returns at once.
  QCoro::Task<> poll();
  // The snapshot's part of a poll (steps after the daemon answered), with the block list given.
  std::vector<BlockedDomainHit> takeHits(const FilterDiagSnapshot &snapshot, const FilterNameSet &listed);

  bool isPolling() const { return polling_; }
  // Entries in the quiet-time table (it is trimmed as it grows).
  qsizetype quietEntryCount() const { return lastSurfaced_.size(); }
  std::optional<platform::Date> lastSeenEventAt() const { return lastSeenEventAt_; }

  static QString normalizeHost(const QString &name);
  // The block-list entry covering a name: the name itself or its nearest listed parent.
  static std::optional<QString> matchBlockedDomain(const QString &host, const FilterNameSet &blockedSet);
  // The same for a host already in normalizeHost's form.
  static std::optional<QString> matchNormalizedHost(const QString &normalized, const FilterNameSet &blockedSet);
  // "filter.blockedAlerts": absent means on.
  static bool blockedAlertsEnabled(platform::UserDefaults &defaults);

 private:
  QTimer *timer_ = nullptr;
  std::optional<platform::Date> lastSeenEventAt_;
  // How many events stamped with the cursor's time were seen: the daemon stamps
  // in milliseconds, and one that comes in the same millisecond is still new.
  int seenAtCursor_ = 0;
  // When each entry last alerted; entries past the quiet time are dropped as it grows.
  QHash<QString, platform::Date> lastSurfaced_;
  qsizetype prunedSize_ = 0;
  bool polling_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantry
