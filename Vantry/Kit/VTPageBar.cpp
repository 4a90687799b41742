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
  // Under a navigation bar (the page's title shows one) the back and the items
  // go in that bar, so the page shows no strip of its own beneath it.
  const bool inNavigationBar = ctx.environment<ui::NavigationBarShownKey>();
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const std::optional<ui::View> navigationBack =
      showsBack ? std::optional<ui::View>(ui::View(VTBackButton()).environment<ui::DismissKey>(dismiss)) : std::nullopt;
  const VTHapticButtonStyle rowStyle(VTHapticButtonStyle::Base::borderless, VTHaptics::Feel::tap);
  // The bar builds the items outside the page: they keep the page's
  // environment (enabled state, dismiss, stack) and the row's button style.
  const ui::EnvironmentValues pageEnvironment = ctx.environment();
  std::vector<ui::ToolbarItem> navigationItems;
  const auto hand = [&](ui::ToolbarPlacement placement, const ui::View &item) {
    if (item.isEmpty()) return;
    navigationItems.push_back({placement, item.buttonStyle(rowStyle).transformEnvironment(
                                              [pageEnvironment](ui::EnvironmentValues &env) { env = pageEnvironment; })});
  };
  hand(ui::ToolbarPlacement::topBarLeading, leading);
  hand(ui::ToolbarPlacement::topBarTrailing, trailing);

  ui::Views row;
  if (showsBack) row.push_back(VTBackButton());
  row.push_back(leading);
  row.push_back(ui::Spacer());
  row.push_back(trailing);
  const ui::View bar =
      ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                 {ui::HStack(ui::VerticalAlignment::center(), 12.0, std::move(row))
                      .buttonStyle(rowStyle)
                      .padding(ui::Edges::horizontal(), 12)
                      .padding(ui::Edges::vertical(), 6),
                  ui::Divider()})
          .background(palette::card().ignoresSafeArea());

  // The inset stays in place whatever shows, so the page keeps its identity.
  ui::View page = content.safeAreaInset(ui::Edge::top, inNavigationBar ? ui::View() : bar, 0.0);
  if (takesOverBack) page = page.navigationBarBackButtonHidden(true);
  return page.preference<ui::NavigationBackItemKey>(navigationBack)
      .preference<ui::NavigationBarItemsKey>(std::move(navigationItems))
      .preference<VTPageOwnsBackKey>(takesOverBack);
}

ui::View pageBar(ui::View content, ui::View trailing) {
  return VTPageBar(std::move(content), ui::View(), std::move(trailing), false, true);
}

}  // namespace vantry
