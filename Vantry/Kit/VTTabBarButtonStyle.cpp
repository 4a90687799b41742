#include "VTTabBarButtonStyle.h"

#include "platform/ui/Animation.h"

namespace vantry {

ui::View VTTabBarButtonStyle::makeBody(const ui::ButtonStyleConfiguration &c) const {
  const bool pressed = c.isPressed;
  const std::optional<ui::Animation> animation =
      pressed ? std::nullopt : std::optional(ui::Animation::easeOut(releaseSeconds));
  return c.label.scaleEffect(pressed ? pressedScale : 1.0)
      .opacity(pressed ? pressedOpacity : 1.0)
      .animation(animation, pressed);
}

}  // namespace vantry
