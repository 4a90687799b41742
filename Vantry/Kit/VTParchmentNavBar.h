// What pages apply with their background colour to tint the navigation bar.
// The desktop's bar takes no tint, so the page is returned as it is.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry {

struct VTParchmentNavBar {
  ui::Color color;

  ui::View apply(ui::View content) const { return content; }
};

}  // namespace vantry
