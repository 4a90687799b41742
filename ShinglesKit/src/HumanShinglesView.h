// The QA tool's main screen: the testables a human checks.
#pragma once

#include "ShinglesKit/core/ShinglesConfig.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <functional>

namespace shingles {

struct HumanShinglesView : ui::Component<HumanShinglesView> {
  ShinglesConfig config;
  std::function<void()> onClose;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
