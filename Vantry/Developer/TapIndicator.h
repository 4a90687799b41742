// Shows a short ripple where a scripted QA run taps a control, found by the
// centre its QATapModifier reported. Nothing is pressed: the script acts itself.
#pragma once

#include <QPointF>
#include <QString>
#include <QUuid>

#include <vector>

#include "platform/core/Observable.h"

namespace vantry {

class TapIndicator : public platform::ObservableObject {
 public:
  struct Ripple {
    QUuid id;
    QPointF position;  // window coordinates
    bool operator==(const Ripple &) const = default;
  };

  static TapIndicator &shared();
  static void resetSharedForTesting();

  // How long a ripple stays, counted from its tap.
  static constexpr double rippleLifetime = 0.8;

  // The ripples on screen, oldest first.
  platform::Published<std::vector<Ripple>> activeRipples{this};

  // A ripple at the centre reported under `name`; nothing when none is. The
  // ripple leaves on its own after rippleLifetime seconds of the UI clock.
  void tap(const QString &name);
};

}  // namespace vantry
