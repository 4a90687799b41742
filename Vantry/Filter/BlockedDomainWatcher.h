// Watches the filter's diagnostic events for blocked sites, keeps the recent
// hits and raises the blocked-site alert.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QString>

#include <vector>

namespace vantry {

class BlockedDomainWatcher : public platform::ObservableObject {
 public:
  struct Hit {
    QString domain;
    platform::Date at;
    bool operator==(const Hit &) const = default;
  };

  static BlockedDomainWatcher &shared();
  static void resetSharedForTesting();

  // The most recent blocked sites, newest first.
  platform::Published<std::vector<Hit>> recentBlocks{this};

  // Starts the 4-second poll; repeated calls are ignored.
  void start();
  bool isStarted() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace vantry
