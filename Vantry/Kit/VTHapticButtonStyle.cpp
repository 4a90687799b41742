#include "VTHapticButtonStyle.h"

#include "platform/ui/ControlModifiersImpl.h"

namespace vantry {

ui::View VTHapticButtonStyle::makeBody(const ui::PrimitiveButtonStyleConfiguration &configuration) const {
  auto trigger = configuration.trigger;
  const ui::Button button([trigger] { if (trigger) trigger(); }, configuration.label, configuration.role);
  switch (base) {
    case Base::automatic: return button.buttonStyle(ui::AutomaticButtonStyle());
    case Base::plain: return button.buttonStyle(ui::PlainButtonStyle());
    case Base::borderless: return button.buttonStyle(ui::BorderlessButtonStyle());
    case Base::bordered: return button.buttonStyle(ui::BorderedButtonStyle());
    case Base::borderedProminent: return button.buttonStyle(ui::BorderedProminentButtonStyle());
  }
  return button.buttonStyle(ui::PlainButtonStyle());
}

}  // namespace vantry
