#include "OnboardingFlow.h"

#include "platform/core/Log.h"
#include "platform/ui/Text.h"

namespace vantry {

// The page's own issue draws it; until then it says so in place.
ui::View OnboardingFlow::body(ui::Context &) const {
  platform::notBuiltYet("OnboardingFlow");
  return ui::Text(QStringLiteral("This page is not built yet."))
      .foregroundStyle(ui::ShapeStyle::secondary())
      .accessibilityIdentifier(QStringLiteral("page-not-built"));
}

}  // namespace vantry
