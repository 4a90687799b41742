#include "AuthGateView.h"

#include "platform/core/Log.h"
#include "platform/ui/Text.h"

namespace vantry {

// The sign-in issue draws the gate's four screens over AuthGateState; until
// then the gate says in place that signing in is not available here yet.
ui::View AuthGateView::body(ui::Context &) const {
  platform::notBuiltYet("AuthGateView");
  return ui::Text(QStringLiteral("Signing in is not built yet."))
      .foregroundStyle(ui::ShapeStyle::secondary())
      .accessibilityIdentifier(QStringLiteral("auth-gate"));
}

}  // namespace vantry
