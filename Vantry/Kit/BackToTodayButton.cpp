#include "BackToTodayButton.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"

#include "platform/ui/Label.h"
#include "platform/ui/Shapes.h"

namespace vantry {

ui::View BackToTodayButton::body() const {
  static const ui::Color labelColor = colorFromHex(u"000000");
  return ui::Button(action,
                    ui::Label(QStringLiteral("Back to today"), QStringLiteral("arrow.uturn.forward"))
                        .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                        .foregroundStyle(labelColor)
                        .padding(ui::EdgeInsets(10, 16, 10, 16))
                        .background(ui::Capsule().fill(palette::card()))
                        .shadow(ui::Color::black().opacity(0.15), 8, 0, 3))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .padding(ui::Edge::bottom, 18);
}

}  // namespace vantry
