// The button style of nearly every button in the app: one of the platform's
// standard styles (the base) plus a named tactile feel. The desktop has no
// haptics, so the feel travels with the style and changes nothing.
#pragma once

#include "platform/ui/Button.h"

namespace vantry {

namespace VTHaptics {
enum class Feel { tap, object, select, success };
}

class VTHapticButtonStyle final : public ui::PrimitiveButtonStyle {
 public:
  enum class Base { automatic, plain, borderless, bordered, borderedProminent };

  VTHapticButtonStyle(Base base, VTHaptics::Feel feel) : base(base), feel(feel) {}
  // The plain style with a tap: most of the app's buttons.
  static VTHapticButtonStyle plainTap() { return {Base::plain, VTHaptics::Feel::tap}; }

  Base base;
  VTHaptics::Feel feel;

  ui::View makeBody(const ui::PrimitiveButtonStyleConfiguration &configuration) const override;
  // Written out: a defaulted one would compare the base, which has no ==, and
  // be deleted; then the root's style never equals last pass's and nothing
  // under it is kept.
  bool operator==(const VTHapticButtonStyle &other) const { return base == other.base && feel == other.feel; }
};
static_assert(std::equality_comparable<VTHapticButtonStyle>);

}  // namespace vantry
