// The drawn object icon of a habit kind, filled to its progress. The clay icon
// shows it for habits whose kind has no clay still.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry {

struct HabitObjectIcon : ui::Component<HabitObjectIcon> {
  HabitObjectKind kind = HabitObjectKind::other;
  double fraction = 0;  // 0 to 1
  bool animated = false;
  ui::Color color;

  ui::View body() const;
};

}  // namespace vantry
