// Pokes between friends: the unread incoming ones, the latest per friend, sending, and their notifications.
#pragma once

#include "platform/core/Observable.h"
#include <QCoroTask>
#include <QString>
#include <vector>

namespace vantry {

class PokeService : public platform::ObservableObject {
 public:
  static PokeService &shared();
  static void resetSharedForTesting();

  // Unread incoming pokes; the tab bar shows how many. The poke record comes with the friends issue.
  platform::Published<std::vector<QString>> unread{this};

  // Loads unseen incoming pokes, merges them into `unread`, notifies and marks them seen.
  QCoro::Task<> refreshIncoming();
};

}  // namespace vantry
