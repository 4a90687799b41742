#include "VTPushedPageChrome.h"

#include "Kit/VTBackButton.h"

#include "platform/ui/Color.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"

namespace vantry {

ui::View VTPushedPageChrome::body(ui::Context &ctx) const {
  const ui::State<bool> pageOwnsBack = ctx.state(false);
  const bool ownsBack = *pageOwnsBack;
  // Under a navigation bar (the page's title or items show one) the back goes
  // in the bar, not in a row of its own beneath it.
  const bool inBar = !ownsBack && ctx.environment<ui::NavigationBarShownKey>();
  const bool floats = !ownsBack && !inBar;
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const std::optional<ui::View> barBack =
      ownsBack ? std::nullopt : std::optional<ui::View>(ui::View(VTBackButton()).environment<ui::DismissKey>(dismiss));
  // The modifiers stay in place whatever shows, so the page keeps its identity.
  return content.environment<VTPushedPageKey>(true)
      .onPreferenceChange<VTPageOwnsBackKey>([pageOwnsBack](bool owns) { pageOwnsBack.set(owns); })
      .navigationBarBackButtonHidden(true)
      .preference<ui::NavigationBackItemKey>(barBack)
      .safeAreaInset(ui::Edge::top,
                     floats ? ui::View(ui::Color::clear().frame(std::nullopt, floatingBackSpace).frameMaxWidth()) : ui::View(),
                     0.0)
      .overlay(floats ? ui::View(VTBackButton(std::nullopt, true).padding(ui::Edge::leading, 12).padding(ui::Edge::top, 5))
                      : ui::View(),
               ui::Alignment::topLeading());
}

ui::View pushedPageDestination(ui::View view, ui::Binding<bool> isPresented, std::function<ui::View()> destination) {
  return view.navigationDestination(std::move(isPresented),
                                    [destination] { return ui::View(VTPushedPageChrome(destination())); });
}

}  // namespace vantry
