// Colours and the card look shared by the recording screens.
#pragma once

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"
#include "Habits/VerificationJob.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry::verification_style {

inline const ui::Color &failureRed() {
  static const ui::Color c = colorFromHex(u"A66B5C");
  return c;
}
using palette::sageGreen;
inline const ui::Color &cardFill() { return palette::card(); }
inline VTHapticButtonStyle tapStyle() { return VTHapticButtonStyle::plainTap(); }

// Failed in red, a matched verdict in green, everything else secondary.
ui::ShapeStyle statusStyle(const VerificationJob &job);
// Leading stack, full width, padded 16, on the card colour, corners of 16.
ui::View card(double spacing, ui::Views content);

}  // namespace vantry::verification_style
