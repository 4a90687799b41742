// Tells friends the user has the app open, at most once every ten minutes.
#pragma once

#include "platform/core/Observable.h"
#include "platform/core/Date.h"
#include <QCoroTask>

namespace vantry {

class AppPresenceService : public platform::ObservableObject {
 public:
  static AppPresenceService &shared();
  static void resetSharedForTesting();

  // Records the date and calls the presence procedure when the last touch is 600 s old or missing.
  QCoro::Task<> touch(platform::Date now);
};

}  // namespace vantry
