// Friends' waivers of an edit delay: requests addressed to the user and answers to the user's own requests.
#pragma once

#include "platform/core/Observable.h"
#include <QCoroTask>

namespace vantry {

class DelayWaiverService : public platform::ObservableObject {
 public:
  static DelayWaiverService &shared();
  static void resetSharedForTesting();

  // Fetches undecided waiver requests addressed to the user and notifies new ones.
  QCoro::Task<> refreshArrivals();
  // Fetches the user's decided requests and notifies each new answer once.
  QCoro::Task<> refreshDecisions();
};

}  // namespace vantry
