// The day-bloom meadow: each habit a small five-petal flower on its own stem,
// rising from the bottom of the paper; a tap on a flower toggles its habit.
#pragma once

#include "Art/SceneKit/BloomDay.h"
#include "BloomGardenView.h"

namespace vantry {

struct BloomDayMeadowView : ui::Component<BloomDayMeadowView> {
  ui::Binding<std::vector<BloomDayHabit>> habits;
  ui::View body() const;
  ui::View frame(QSizeF size, double t) const;

  // The stems, the flowers and the labels all take their geometry from here,
  // for one size (the view's), so they stay joined.
  static BloomStemGeometry stemGeometry(const BloomDayHabit &habit, const std::vector<BloomDayHabit> &list,
                                        double width, double height, double t);
};

}  // namespace vantry
