#include "VTPushedPageChrome.h"

#include "Kit/VTBackButton.h"

#include "platform/ui/Color.h"
#include "platform/ui/Stack.h"

namespace vantry {

ui::View VTPushedPageChrome::body(ui::Context &ctx) const {
  const ui::State<bool> pageOwnsBack = ctx.state(false);
  const bool ownsBack = *pageOwnsBack;
  return content.environment<VTPushedPageKey>(true)
      .onPreferenceChange<VTPageOwnsBackKey>([pageOwnsBack](bool owns) { pageOwnsBack.set(owns); })
      .navigationBarBackButtonHidden(true)
      .safeAreaInset(ui::Edge::top,
                     ownsBack ? ui::View() : ui::View(ui::Color::clear().frame(std::nullopt, floatingBackSpace).frameMaxWidth()),
                     0.0)
      .overlay(ownsBack ? ui::View()
                        : ui::View(VTBackButton().padding(ui::Edge::leading, 12).padding(ui::Edge::top, 5)),
               ui::Alignment::topLeading());
}

ui::View pushedPageDestination(ui::View view, ui::Binding<bool> isPresented, std::function<ui::View()> destination) {
  return view.navigationDestination(std::move(isPresented),
                                    [destination] { return ui::View(VTPushedPageChrome(destination())); });
}

}  // namespace vantry
