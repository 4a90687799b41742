// The app's navigation link: pushes its destination with the kit's page
// chrome (floating back button, hidden system back). Screens use it in place
// of the framework's link; only the QA tool's screens use that one directly.
#pragma once

#include "platform/ui/View.h"

#include <functional>

namespace vantry {

struct NavigationLink : ui::Component<NavigationLink> {
  NavigationLink(std::function<ui::View()> destination, ui::View label)
      : destination(std::move(destination)), label(std::move(label)) {}

  std::function<ui::View()> destination;
  ui::View label;

  ui::View body() const;
};

}  // namespace vantry
