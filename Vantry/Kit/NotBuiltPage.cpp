#include "NotBuiltPage.h"

#include "platform/core/Log.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View notBuiltPage(const char *member) {
  platform::notBuiltYet(member);
  return ui::Text(QStringLiteral("This page is not built yet."))
      .foregroundStyle(ui::ShapeStyle::secondary())
      .accessibilityIdentifier(QStringLiteral("page-not-built"));
}

}  // namespace vantry
