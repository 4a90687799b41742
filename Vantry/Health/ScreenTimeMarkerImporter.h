// Turns the screen-time verification markers waiting in the screen-time group folder into verification records.
#pragma once

#include "platform/core/Observable.h"

namespace vantry {

class ScreenTimeMarkerImporter : public platform::ObservableObject {
 public:
  static ScreenTimeMarkerImporter &shared();
  static void resetSharedForTesting();

  // Reads the marker files and records each as a verification record.
  void importPendingMarkers();
};

}  // namespace vantry
