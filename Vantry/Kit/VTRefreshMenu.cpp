#include "VTRefreshMenu.h"

#include "platform/ui/AccessibilityModifiers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Refreshable.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View VTRefreshMenu::body(ui::Context &ctx) const {
  const ui::RefreshAction refresh = ctx.environment<ui::RefreshActionKey>();
  if (!refresh) return ui::EmptyView();
  const ui::View item =
      ui::Button([refresh] { refresh(); },
                 ui::HStack(ui::VerticalAlignment::center(), 0.0,
                            {ui::Label(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise")).fixedSize(),
                             ui::Spacer(24),
                             ui::Text(QStringLiteral("Ctrl+R")).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize()}))
          .disabled(refresh.isRefreshing)
          .accessibilityLabel(QStringLiteral("Refresh, Ctrl+R"))
          .accessibilityIdentifier(identifier + QStringLiteral("-refresh"));
  const ui::View label = ui::Image::system(QStringLiteral("ellipsis"))
                            .foregroundStyle(ui::ShapeStyle::primary())
                            .frame(ui::FrameLimits{.minWidth = 24, .minHeight = 24})
                            .contentShape(ui::Rectangle());
  return ui::Menu(label, {item})
      .accessibilityLabel(QStringLiteral("More"))
      .accessibilityIdentifier(identifier);
}

}  // namespace vantry
