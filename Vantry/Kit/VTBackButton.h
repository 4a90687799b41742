// The kit's back button: a chevron in a 30-point circle that lights up under
// the pointer and dismisses the page it sits in (also on Command-[).
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct VTBackButton : ui::Component<VTBackButton> {
  VTBackButton() = default;
  explicit VTBackButton(std::optional<ui::Color> tint) : tint(std::move(tint)) {}

  std::optional<ui::Color> tint;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
