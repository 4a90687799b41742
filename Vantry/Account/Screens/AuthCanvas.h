// The sign-in screens' page: the backdrop behind a scrolling column at most
// 420 points wide, centred, whose content sits in the middle when it is short
// and scrolls when it is tall.
#pragma once

#include "platform/ui/View.h"

namespace vantry {

struct AuthCanvas : ui::Component<AuthCanvas> {
  explicit AuthCanvas(ui::View content) : content(std::move(content)) {}
  ui::View content;
  ui::View body() const;
};

}  // namespace vantry
