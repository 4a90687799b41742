// The template list: a clay icon per template, templates already in use
// marked and disabled, and a staggered entrance once the icons are ready (or
// 0.7 s after the list first shows, whichever is first).
#pragma once

#include "Habits/HabitTemplate.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace vantry {

struct HabitSelectionView : ui::Component<HabitSelectionView> {
  static constexpr double kClayWait = 0.7;

  std::vector<HabitTemplate> templates;
  std::function<void(const HabitTemplate &)> onSelect;

  // The complete-state clay stills the list waits for, in list order.
  static std::vector<QString> templateStillNames(const std::vector<HabitTemplate> &templates);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
