// Which build the tester is testing and where their items go: read-only.
#pragma once

#include "ShinglesKit/core/ShinglesConfig.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

namespace shingles {

// The running application's version and build number; "?" when it carries none.
QString appShortVersion();
QString appBuildNumber();

struct BuildDetailsView : ui::Component<BuildDetailsView> {
  ShinglesConfig config;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
