// The add-habit flow: the template list and the custom habit form. It comes with its own subsystem; until then it says so in place.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct AddHabitView : ui::Component<AddHabitView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
