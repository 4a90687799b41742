// The app's palette function and its small colour helpers. Screens name their
// colours as six-digit hex texts; a text of any other length gives white, as it
// always has, so a typo shows up as a white patch rather than a crash.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

class QImage;

namespace vantry {

// sRGB colour from a hex text such as "C9C6BC" or "#879C73"; opacity is always 1.
QColor colorFromHex(QStringView hex);

// The colour scaled towards black: each component times 1 − clamp(amount, 0, 1).
QColor darkened(const QColor &color, double amount);

// Gradient stops; the first and last colours also fill the ends beyond them.
struct GradientStop {
  QColor color;
  double location = 0;
  bool operator==(const GradientStop &) const = default;
};
using GradientStops = std::vector<GradientStop>;

// Spreads colours evenly between 0.10 and 0.97 (the tab glyphs' gradient).
GradientStops evenGradient(const std::vector<QColor> &colors);

// JPEG bytes at a compression factor between 0 and 1, or none.
std::optional<QByteArray> jpegData(const QImage &image, double compressionFactor);

}  // namespace vantry
