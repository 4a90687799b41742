// The protein logging page. It comes with its own subsystem; until then it says so in place.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct ProteinLogPage : ui::Component<ProteinLogPage> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
