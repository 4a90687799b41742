// The app's palette function and its small colour helpers. Screens name their
// colours as six-digit hex texts; a text of any other length gives white, as it
// always has, so a typo shows up as a white patch rather than a crash.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/ShapeStyle.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

class QImage;

namespace vantry {

// sRGB colour from a hex text such as "C9C6BC" or "#879C73"; opacity is always 1.
ui::Color colorFromHex(QStringView hex);

// Defines `const ui::Color &name()`: a palette colour made from its hex text
// once, on first use, and kept for the process.
#define VANTRY_HEX_COLOR(name, hex)               \
  const ui::Color &name() {                       \
    static const ui::Color c = colorFromHex(hex); \
    return c;                                     \
  }

// The colour scaled towards black: each component times 1 − clamp(amount, 0, 1).
ui::Color darkened(const ui::Color &color, double amount);

// Spreads colours evenly between 0.10 and 0.97 (the tab glyphs' gradient).
ui::Gradient evenGradient(const std::vector<ui::Color> &colors);

// JPEG bytes at a compression factor between 0 and 1, or none.
std::optional<QByteArray> jpegData(const QImage &image, double compressionFactor);

}  // namespace vantry
