// The floating "Back to today" capsule that day pagers show while another day is in view.
#pragma once

#include "platform/ui/View.h"

#include <functional>

namespace vantry {

struct BackToTodayButton : ui::Component<BackToTodayButton> {
  explicit BackToTodayButton(std::function<void()> action) : action(std::move(action)) {}

  std::function<void()> action;

  ui::View body() const;
};

}  // namespace vantry
