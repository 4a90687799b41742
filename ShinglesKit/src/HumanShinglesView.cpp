#include "HumanShinglesView.h"

#include "platform/core/Log.h"
#include "platform/ui/Text.h"

namespace shingles {

ui::View HumanShinglesView::body(ui::Context &) const {
  // The testing panel comes with the QA tool's issue.
  platform::notBuiltYet("HumanShinglesView");
  return ui::Text(QStringLiteral("This page is not built yet."))
      .foregroundStyle(ui::ShapeStyle::secondary())
      .accessibilityIdentifier(QStringLiteral("page-not-built"));
}

}  // namespace shingles
