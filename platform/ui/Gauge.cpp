/*
 * Draws a value within a range as a bar or a ring. The body first reduces the value to a fraction
 * from 0 to 1, then reads the gauge style and control size from the environment to choose a
 * layout. The bar and ring builders know only that fraction and the dimensions they are given, not
 * the range. Optional labels that were not given become empty views, and the finished control is
 * exposed to accessibility as one element.
 */
#include "platform/ui/Gauge.h"

#include "platform/ui/ControlSize.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace gauge_detail {

// A geometry reader is needed because the filled part is a share of a width known only at layout.
View bar(double fraction, double thickness) {
  return GeometryReader([fraction, thickness](const GeometryProxy &g) {
           // The fill is never narrower than the bar is thick, so its ends stay round: at 200 wide
           // and 6 thick, a fraction of 0.01 gives 6 rather than 2.
           return ZStack(Alignment::leading(),
                         {Capsule().fill(Color::black().opacity(0.1)),
                          Capsule().fill(ShapeStyle::tint()).frame(std::max(thickness, g.size().width() * fraction), std::nullopt)})
               .frame(g.size().width(), thickness);
         })
      .frame(FrameLimits{.minWidth = 40.0, .maxWidth = infinity, .minHeight = thickness, .maxHeight = thickness});
}

// The ring: a full circle for capacity, else an open arc of 270 degrees with a marker.
View ring(double fraction, bool capacity, double diameter, const std::optional<View> &centre,
          const std::optional<View> &lo, const std::optional<View> &hi) {
  // A tenth of the diameter but at least 3 points, so 44 gives 4.4.
  const double line = std::max(3.0, diameter * 0.1);
  if (capacity) {
    // The filled part is turned back by 90 degrees so that it begins at the top.
    return ZStack({Circle().stroke(Color::black().opacity(0.1), line),
                   Circle().trim(0, fraction).stroke(ShapeStyle::tint(), StrokeStyle{line, LineCap::round}).rotationEffect(Angle::degrees(-90)),
                   centre ? centre->font(Font::system(diameter * 0.26, Font::Weight::semibold)).minimumScaleFactor(0.5).padding(line) : View()})
        .frame(diameter, diameter);
  }
  // Three quarters of the circle is 270 degrees; change it together with the 270 below, or the
  // marker leaves the end of the arc.
  const double sweep = 0.75;
  // With y down, angles grow clockwise: a fraction of 0 gives 135 degrees (lower left), 0.5 gives
  // 270 (top) and 1 gives 405 (lower right).
  const Angle at = Angle::degrees(135 + 270 * fraction);
  const double r = diameter / 2;
  // Both arcs are turned by 135 degrees to start where the marker does, and the marker comes after
  // them so that it lies on top.
  return ZStack({Circle().trim(0, sweep).stroke(Color::black().opacity(0.1), StrokeStyle{line, LineCap::round}).rotationEffect(Angle::degrees(135)),
                 Circle().trim(0, sweep * fraction).stroke(ShapeStyle::tint(), StrokeStyle{line, LineCap::round}).rotationEffect(Angle::degrees(135)),
                 Circle()
                     .fill(Color::white())
                     .overlay(Circle().strokeBorder(ShapeStyle::tint(), 1.5))
                     .frame(line + 2, line + 2)
                     .offset(r * std::cos(at.radians), r * std::sin(at.radians)),
                 centre ? centre->font(Font::system(diameter * 0.26, Font::Weight::semibold)).minimumScaleFactor(0.5).padding(line) : View(),
                 HStack({lo ? lo->fixedSize() : View(), Spacer(0), hi ? hi->fixedSize() : View()})
                     .font(Font::system(std::max(8.0, diameter * 0.16)))
                     .foregroundStyle(ShapeStyle::secondary())
                     .frame(diameter * 0.8, diameter, Alignment::bottom())})
      .frame(diameter, diameter);
}

}  // namespace gauge_detail

double Gauge::fraction() const {
  const double span = upper_ - lower_;
  // Written as a negation so that a NaN span is caught along with an empty or reversed range,
  // before the division.
  if (!(span > 0) || !std::isfinite(value_)) return 0;
  // Values outside the range stick to its ends: 12000 in 0...10000 gives 1.
  return std::clamp((value_ - lower_) / span, 0.0, 1.0);
}

View Gauge::body(Context &ctx) const {
  const double f = fraction();
  const double scale = controlScale(ctx.environment<ControlSizeKey>());
  View control;
  switch (ctx.environment<GaugeStyleKey>()) {
    // This style passes no end labels to the ring, so minimum and maximum labels do not appear.
    case GaugeStyle::accessoryCircularCapacity:
      control = VStack(4.0, {gauge_detail::ring(f, true, 44 * scale, current_, {}, {}), label_.font(Font::caption())});
      break;
    case GaugeStyle::accessoryCircular:
      control = VStack(4.0, {gauge_detail::ring(f, false, 44 * scale, current_, minLabel_, maxLabel_), label_.font(Font::caption())});
      break;
    // These three share one layout; the accessory one differs by its thinner track and caption
    // font.
    case GaugeStyle::accessoryLinearCapacity:
    case GaugeStyle::automatic:
    case GaugeStyle::linearCapacity: {
      const bool accessory = ctx.environment<GaugeStyleKey>() == GaugeStyle::accessoryLinearCapacity;
      View head = HStack(VerticalAlignment::firstTextBaseline(), 6.0,
                         {label_, Spacer(0), current_ ? current_->foregroundStyle(ShapeStyle::secondary()) : View()});
      View track = HStack(VerticalAlignment::center(), 6.0,
                          {minLabel_ ? minLabel_->foregroundStyle(ShapeStyle::secondary()) : View(),
                           gauge_detail::bar(f, (accessory ? 4.0 : 6.0) * scale),
                           maxLabel_ ? maxLabel_->foregroundStyle(ShapeStyle::secondary()) : View()});
      control = VStack(HorizontalAlignment::leading(), 4.0 * scale, {head, track})
                    .font(accessory ? Font::caption() : Font::system(controlFontSize(ctx.environment<ControlSizeKey>())));
      break;
    }
  }
  // The percentage is rounded, so a fraction of 0.256 reads as 26%.
  return control.accessibilityElement(AccessibilityChildren::combine)
      .accessibilityValue(QStringLiteral("%1%").arg(int(std::round(f * 100))));
}

namespace detail {
// The style goes into the environment around the content, so it also reaches gauges nested deeper
// inside.
View makeGaugeStyle(View content, GaugeStyle style) {
  return makeEnvironment(std::move(content), [style](EnvironmentValues &e) { e.set<GaugeStyleKey>(style); });
}
View makeControlSize(View content, ControlSize size) {
  return makeEnvironment(std::move(content), [size](EnvironmentValues &e) { e.set<ControlSizeKey>(size); });
}
}  // namespace detail

}  // namespace ui
