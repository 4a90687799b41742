// A habit's clay icon: its fields and the still it stands for. Drawing the clay
// still (and the sprout growth) comes with the clay icons.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>

namespace vantry {

struct ClayHabitIcon : ui::Component<ClayHabitIcon> {
  HabitObjectKind kind = HabitObjectKind::other;
  double fraction = 0;
  std::optional<double> filterOffSeconds;
  ui::Color color;
  bool animated = false;

  // The still that stands for the habit in this state, or none for a kind without stills.
  static std::optional<QString> assetName(HabitObjectKind kind, std::optional<double> filterOffSeconds,
                                          double fraction);

  ui::View body() const;
};

// The water object's first fill (ease-out, 1.15 s) and later changes (ease-in-out, 0.65 s).
ui::Animation waterFirstFillAnimation();
ui::Animation waterChangeAnimation();

}  // namespace vantry
