/*
 * Draws each device as a red symbol with a tinted copy masked over it, so the tint covers the
 * share that is filled. The gauge hands one tint and one size to both glyphs. Each glyph clamps
 * its fraction once and lets that value drive the mask, the rays and the animation together.
 */
#include "TechUseDeviceGauge.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Transition.h"

#include <algorithm>
#include <cmath>

namespace vantry {

ui::Path SunRaysShape::path(const QRectF &rect) const {
  const QPointF c = rect.center();
  const double r = std::min(rect.width(), rect.height());
  ui::Path p;
  for (int k = 0; k < 8; ++k) {
    // Angles run from 22.5 to 337.5 degrees in steps of 45. In a 34-point square each ray reaches
    // from 12.92 to 16.32 points off the centre.
    const double a = (22.5 + 45.0 * k) * M_PI / 180;
    const QPointF toward(std::cos(a), std::sin(a));
    p.move(c + 0.38 * r * toward);
    p.addLine(c + 0.48 * r * toward);
  }
  return p;
}

double DeviceFillGlyph::clamped(double fill) { return fill <= 0 ? 0 : std::min(fill, 1.0); }

ui::View DeviceFillGlyph::body() const {
  const double f = clamped(fill);
  const ui::Font font = ui::Font::system(0.5 * size, ui::Font::Weight::regular);
  const bool full = f >= fullFrom;
  // The mask is anchored at the bottom, so a fill of 0.25 tints the lowest quarter. Its scale is
  // held at 0.001 or more and so never becomes zero.
  return ui::ZStack({
             ui::when(full,
                      [&] {
                        return ui::View(SunRaysShape().stroke(
                                            tint, ui::StrokeStyle{2, ui::LineCap::round, ui::LineJoin::miter, 10, {}, 0}))
                            .transition(ui::Transition::fade());
                      }),
             ui::Image::system(symbol).font(font).foregroundColor(ui::Color::red()),
             ui::Image::system(symbol)
                 .font(font)
                 .foregroundColor(tint)
                 .mask(ui::Rectangle().scaleEffect(1, std::max(0.001, f), ui::UnitPoint::bottom())),
         })
      .frame(size, size)
      .animation(ui::Animation::easeInOut(0.3), f);
}

ui::View TechUseDeviceGauge::body() const {
  return ui::HStack(ui::VerticalAlignment::center(), 0.23 * glyphSize,
                    {DeviceFillGlyph{{}, QStringLiteral("iphone"), phoneFill, tint, glyphSize},
                     DeviceFillGlyph{{}, QStringLiteral("laptopcomputer"), computerFill, tint, glyphSize}});
}

}  // namespace vantry
