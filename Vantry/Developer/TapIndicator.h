// Shows a short ripple where a scripted QA run taps a control, found by the
// name its QATapModifier registered.
#pragma once

#include <QString>

#include "platform/core/Observable.h"

namespace vantry {

class TapIndicator : public platform::ObservableObject {
 public:
  static TapIndicator &shared();
  static void resetSharedForTesting();

  // A ripple at the position registered under `name`; nothing when none is.
  void tap(const QString &name);
};

}  // namespace vantry
