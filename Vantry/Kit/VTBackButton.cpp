#include "VTBackButton.h"

#include "Kit/TutorialAnchorModifier.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"

#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"

namespace vantry {

ui::View VTBackButton::body(ui::Context &ctx) const {
  static const ui::Color defaultTint = colorFromHex(u"000000");
  const ui::State<bool> hovering = ctx.state(false);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const ui::Color color = tint.value_or(defaultTint);
  const ui::View button =
      ui::Button([dismiss] { dismiss(); },
                 ui::Image::system(QStringLiteral("chevron.backward"))
                     .font(ui::Font::system(16, ui::Font::Weight::semibold))
                     .foregroundStyle(color)
                     .frame(30, 30)
                     .background(ui::Circle().fill(color.opacity(*hovering ? 0.1 : 0)))
                     .background(ui::Circle().fill(palette::card().opacity(backed ? 0.92 : 0)))
                     .padding(ui::Edge::trailing, 26)
                     .contentShape(ui::Rectangle()))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .keyboardShortcut(QStringLiteral("["), ui::Keys::command)
          .onHover([hovering](bool inside) { hovering.set(inside); })
          .accessibilityLabel(QStringLiteral("Back"))
          .accessibilityIdentifier(QStringLiteral("nav-back"));
  return TutorialAnchorModifier(QStringLiteral("nav-back"), button).help(QStringLiteral("Back"));
}

}  // namespace vantry
