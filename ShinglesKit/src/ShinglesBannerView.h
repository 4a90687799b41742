// The floating QA banner a developer account sees over the app.
#pragma once

#include "ShinglesKit/src/DevScreen.h"
#include "ShinglesKit/core/ShinglesConfig.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace shingles {

struct ShinglesBannerView : ui::Component<ShinglesBannerView> {
  ShinglesConfig config;
  std::vector<DevScreen> screens;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
