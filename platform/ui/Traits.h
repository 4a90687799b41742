// Values a container reads from a child, whichever modifier in the child's
// chain set them: layout priority, z-order, transition, tag, spacer-ness.
#pragma once

#include "platform/ui/Hashable.h"

#include <memory>
#include <optional>

namespace ui {

struct Transition;

struct Traits {
  double layoutPriority = 0;
  double zIndex = 0;
  std::shared_ptr<const Transition> transition;
  AnyHashable tag;
  bool isSpacer = false;
  std::optional<double> spacerMinLength;
};

}  // namespace ui
