// The sensor hub: current location, pedometer events and motion samples turned into activity buckets.
#pragma once

#include "platform/core/Observable.h"
#include "platform/core/Date.h"

namespace vantry {

class VerificationController : public platform::ObservableObject {
 public:
  static VerificationController &shared();
  static void resetSharedForTesting();

  // Builds the day's 24 hourly activity buckets and fills them with steps where available.
  void loadHourlyBuckets(platform::Date day);
};

}  // namespace vantry
