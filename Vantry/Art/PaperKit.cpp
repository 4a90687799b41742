#include "PaperKit.h"

#include "PaperPalette.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Stack.h"

namespace vantry {

ui::View PaperBackground::body() const {
  const ui::Gradient glow{PaperPalette::paleParchment().opacity(0.5), PaperPalette::paleParchment().opacity(0)};
  return ui::ZStack({ui::View(PaperPalette::backdrop()),
                     ui::Rectangle().fill(ui::ShapeStyle::radial(glow, ui::UnitPoint{0.5, 0.45}, 20, 340))})
      .ignoresSafeArea();
}

ui::View RoundTapCatcher::body() const {
  return ui::View(ui::Color::clear())
      .contentShape(ui::Rectangle())
      .onTapGestureAt(1, onTap);
}

}  // namespace vantry
