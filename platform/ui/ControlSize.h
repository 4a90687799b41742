// Control sizes: every control under `.controlSize(s)` scales its font,
// padding and parts together, as the original's controls do.
#pragma once

#include <algorithm>

namespace ui {

enum class ControlSize { mini, small, regular, large };

struct ControlSizeKey {
  using Value = ControlSize;
  static Value defaultValue() { return ControlSize::regular; }
};

// Lengths of a control's parts (boxes, knobs, padding) relative to regular.
inline double controlScale(ControlSize s) {
  switch (s) {
    case ControlSize::mini: return 0.75;
    case ControlSize::small: return 0.85;
    case ControlSize::regular: return 1.0;
    case ControlSize::large: return 1.2;
  }
  return 1.0;
}

// The font size of a control's own text.
inline double controlFontSize(ControlSize s) {
  switch (s) {
    case ControlSize::mini: return 9;
    case ControlSize::small: return 11;
    case ControlSize::regular: return 13;
    case ControlSize::large: return 15;
  }
  return 13;
}

}  // namespace ui
