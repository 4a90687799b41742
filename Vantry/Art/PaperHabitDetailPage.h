// The page a gallery pushes for one sample habit: its moon icon, today's
// percentage, how it counts as done and the one control its kind has. Every
// change goes back through `apply`, which records it for the gallery's easing.
#pragma once

#include "Art/SceneKit/PaperHabit.h"

#include "platform/ui/Context.h"
#include "platform/ui/Path.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

// The lit part of a moon disc for a fraction, waxing from the right: nothing
// up to 0.01, the whole disc from 0.99.
ui::Path moonPhasePath(double x, double y, double r, double fraction);

struct PaperHabitDetailPage : ui::Component<PaperHabitDetailPage> {
  qint64 habitID = 0;
  ui::Binding<std::vector<PaperHabit>> habits;
  std::function<void(qint64 id, double fraction)> apply;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
