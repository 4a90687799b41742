// A habit's clay icon. So far only its fields: drawing the clay still (and the
// sprout growth) comes with the clay icons.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct ClayHabitIcon : ui::Component<ClayHabitIcon> {
  HabitObjectKind kind = HabitObjectKind::other;
  double fraction = 0;
  std::optional<double> filterOffSeconds;
  ui::Color color;
  bool animated = false;

  ui::View body() const;
};

}  // namespace vantry
