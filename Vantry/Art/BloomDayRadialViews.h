// Two day-bloom drawings on paper: the pressed bloom (habit petals around a
// gold heart with the percent done) and the wreath (habit petals ringed around
// today's date, leaves between). A tap on a petal toggles its habit.
#pragma once

#include "Art/SceneKit/BloomDay.h"

namespace vantry {

struct BloomDayRadialView : ui::Component<BloomDayRadialView> {
  ui::Binding<std::vector<BloomDayHabit>> habits;
  ui::View body() const;
  ui::View frame(QSizeF size, double t) const;
};

struct BloomDayWreathView : ui::Component<BloomDayWreathView> {
  ui::Binding<std::vector<BloomDayHabit>> habits;
  ui::View body() const;
  ui::View frame(QSizeF size, double t) const;
};

}  // namespace vantry
