// Screens that show clay icons draw the same picture every run only once the
// stills have landed: tests load every still first (each loads once per process).
#pragma once

#include "Art/ClayStillStore.h"
#include "support/Waits.h"

namespace vantry_test {

inline bool loadAllClayStills() {
  using vantry::ClayStillStore;
  std::vector<vantry::HabitObjectKind> kinds(vantry::HabitObjectKinds::allCases.begin(),
                                             vantry::HabitObjectKinds::allCases.end());
  ClayStillStore::shared().prewarm(kinds);
  std::vector<QString> names;
  for (vantry::HabitObjectKind kind : kinds)
    for (const QString &name : ClayStillStore::stillNames(kind)) names.push_back(name);
  return runUntil([&names] { return ClayStillStore::shared().isSettled(names); });
}

}  // namespace vantry_test
