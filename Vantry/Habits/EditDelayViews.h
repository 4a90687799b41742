// The padlock button a page with an edit delay puts in its page bar: the delay
// in short form, and a dot while something waits.
#pragma once

#include "EditDelay.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

struct EditDelayBarButton : ui::Component<EditDelayBarButton> {
  EditDelay delay;
  int pendingCount = 0;
  ui::Color accent;
  std::function<void()> action;

  ui::View body() const;
};

}  // namespace vantry
