// Loads and keeps the clay still images of habit kinds, so icons draw at once.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/core/Observable.h"

#include <QString>

#include <vector>

namespace vantry {

class ClayStillStore : public platform::ObservableObject {
 public:
  static ClayStillStore &shared();
  static void resetSharedForTesting();

  // Starts loading the still images of each kind; returns at once.
  void prewarm(const std::vector<HabitObjectKind> &kinds);
  // True when every named still is loaded or known to be unavailable (so for
  // none at all); reading it follows the store's changes.
  bool isSettled(const std::vector<QString> &names) const;
};

}  // namespace vantry
