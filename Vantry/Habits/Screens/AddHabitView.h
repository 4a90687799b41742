// The add-habit flow: the template list; a chosen template's habit is added
// with its default goal and method and the flow closes.
#pragma once

#include "Habits/HabitTemplate.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <vector>

namespace vantry {

struct AddHabitView : ui::Component<AddHabitView> {
  // The controller's templates ordered by habit category.
  static std::vector<HabitTemplate> orderedTemplates();

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
