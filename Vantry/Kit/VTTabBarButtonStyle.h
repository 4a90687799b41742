// Press feedback of the tab-bar items: shrink to 92 % and dim to 60 % at once
// on press, ease back over 0.16 s on release.
#pragma once

#include "platform/ui/Button.h"

namespace vantry {

class VTTabBarButtonStyle final : public ui::ButtonStyle {
 public:
  static constexpr double pressedScale = 0.92;
  static constexpr double pressedOpacity = 0.6;
  static constexpr double releaseSeconds = 0.16;

  ui::View makeBody(const ui::ButtonStyleConfiguration &configuration) const override;
};

}  // namespace vantry
