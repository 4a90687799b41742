#include "VTPageBar.h"

#include "Kit/VTBackButton.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"

namespace vantry {

ui::View VTPageBar::body(ui::Context &ctx) const {
  const bool showsBack = adoptsPushedBack && ctx.environment<VTPushedPageKey>();
  const bool takesOverBack = hidesSystemBack || showsBack;
  // Under a navigation bar (the page's title shows one) the back goes in that
  // bar, so no row of the page shows a chevron beneath it.
  const bool backInNavigationBar = showsBack && ctx.environment<ui::NavigationBarShownKey>();
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const std::optional<ui::View> navigationBack =
      showsBack ? std::optional<ui::View>(ui::View(VTBackButton()).environment<ui::DismissKey>(dismiss)) : std::nullopt;

  ui::Views row;
  if (showsBack && !backInNavigationBar) row.push_back(VTBackButton());
  row.push_back(leading);
  row.push_back(ui::Spacer());
  row.push_back(trailing);
  const ui::View bar =
      ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                 {ui::HStack(ui::VerticalAlignment::center(), 12.0, std::move(row))
                      .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::borderless, VTHaptics::Feel::tap))
                      .padding(ui::Edges::horizontal(), 12)
                      .padding(ui::Edges::vertical(), 6),
                  ui::Divider()})
          .background(palette::card().ignoresSafeArea());

  ui::View page = content.safeAreaInset(ui::Edge::top, bar, 0.0);
  if (takesOverBack) page = page.navigationBarBackButtonHidden(true);
  return page.preference<ui::NavigationBackItemKey>(navigationBack).preference<VTPageOwnsBackKey>(takesOverBack);
}

ui::View pageBar(ui::View content, ui::View trailing) {
  return VTPageBar(std::move(content), ui::View(), std::move(trailing), false, true);
}

}  // namespace vantry
