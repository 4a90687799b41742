// The kit's back button: a chevron in a 30-point circle that lights up under
// the pointer and dismisses the page it sits in (also on Command-[). A backed
// one, floating over whatever the page draws, sits on a card-coloured disc so
// the black chevron reads on a dark scene too.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct VTBackButton : ui::Component<VTBackButton> {
  VTBackButton() = default;
  explicit VTBackButton(std::optional<ui::Color> tint, bool backed = false) : tint(std::move(tint)), backed(backed) {}

  std::optional<ui::Color> tint;
  bool backed = false;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
