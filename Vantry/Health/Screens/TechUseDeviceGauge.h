// Two fractions as filling device glyphs, a phone and a laptop: red beneath,
// the tint rising from the bottom, and sun rays around a full glyph.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

#include <QString>

namespace vantry {

// Eight short rays around the centre, none on an axis.
struct SunRaysShape final : ui::ShapeOf<SunRaysShape> {
  ui::Path path(const QRectF &rect) const override;
  QString debugName() const override { return QStringLiteral("SunRaysShape"); }
};

struct DeviceFillGlyph : ui::Component<DeviceFillGlyph> {
  QString symbol;
  double fill = 0;
  ui::Color tint;
  double size = 34;

  // From this fill on a glyph counts as full.
  static constexpr double fullFrom = 0.999;
  static double clamped(double fill);
  ui::View body() const;
};

struct TechUseDeviceGauge : ui::Component<TechUseDeviceGauge> {
  double phoneFill = 0;
  double computerFill = 0;
  ui::Color tint;
  double glyphSize = 34;
  ui::View body() const;
};

}  // namespace vantry
