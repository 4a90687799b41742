/*
 * Builds a progress control from the value, the style and the control size, the latter two read
 * from the environment. Without a value it draws a sweeping bar for the linear style and a
 * spinning arc otherwise, both computed from the clock at up to 30 updates a second. With a value
 * it draws a ring for the circular style and a bar otherwise, and reports the percentage to
 * accessibility. A label, if given, goes above the control.
 */
#include "platform/ui/ProgressView.h"

#include "platform/ui/ControlSize.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TimelineView.h"

#include <cmath>

namespace ui {

View ProgressView::body(Context &ctx) const {
  const ProgressViewStyle style = ctx.environment<ProgressViewStyleKey>();
  const double k = controlScale(ctx.environment<ControlSizeKey>());
  View control;
  if (!value_ && style == ProgressViewStyle::linear) {
    // A segment sweeping to and fro along the track, drawn from the time.
    control = GeometryReader([k](const GeometryProxy &g) {
                const double width = g.size().width();
                return TimelineView(TimelineSchedule::animation(1.0 / 30), [k, width](const TimelineContext &t) {
                  // The phase runs from 0 to 1 every 2.4 seconds, and the offset below folds it
                  // into a there-and-back path. For a width of 100 the segment is 30 wide: its
                  // offset is 0 at the start, 35 at 0.6 s, 70 at 1.2 s, then back to 0.
                  const double phase = std::fmod(t.date.timeIntervalSinceReferenceDate(), 2.4) / 2.4;
                  const double segment = width * 0.3;
                  return ZStack(Alignment::leading(),
                                {Capsule().fill(Color::black().opacity(0.1)),
                                 Capsule().fill(ShapeStyle::tint()).frame(segment, std::nullopt).offset(
                                     (width - segment) * (1 - std::abs(2 * phase - 1)), 0)})
                      .frame(width, 6 * k);
                });
              })
                  .frame(std::nullopt, 6 * k)
                  .accessibilityAddTraits(AccessibilityTrait::updatesFrequently);
  } else if (!value_) {
    // A spinning arc, drawn from the time so it needs no stored state; an
    // explicitly circular one takes the tint when one is set.
    const std::optional<Color> tint = ctx.environment<TintKey>();
    const ShapeStyle arc = style == ProgressViewStyle::circular && tint ? ShapeStyle(*tint) : ShapeStyle::secondary();
    control = TimelineView(TimelineSchedule::animation(1.0 / 30), [k, arc](const TimelineContext &t) {
                const double turns = std::fmod(t.date.timeIntervalSinceReferenceDate(), 1.0);
                return Circle()
                    .trim(0.0, 0.72)
                    .stroke(arc, StrokeStyle{2.2 * k, LineCap::round})
                    .rotationEffect(Angle::degrees(turns * 360))
                    .frame(16 * k, 16 * k);
              }).accessibilityAddTraits(AccessibilityTrait::updatesFrequently);
  } else {
    // A total of zero or less counts as no progress, which also avoids the division. Values out of
    // range are clamped: 3 of 4 gives 0.75, 5 of 4 gives 1.
    const double fraction = total_ > 0 ? std::clamp(*value_ / total_, 0.0, 1.0) : 0.0;
    if (style == ProgressViewStyle::circular) {
      control = ZStack({Circle().stroke(Color::black().opacity(0.1), 3),
                        Circle().trim(0, fraction).stroke(ShapeStyle::tint(), StrokeStyle{3, LineCap::round}).rotationEffect(Angle::degrees(-90))})
                    .frame(18 * k, 18 * k);
    } else {
      // The filled width depends on the laid-out width, so it is computed inside the reader; the
      // outer frame fixes only the height.
      control = GeometryReader([fraction, k](const GeometryProxy &g) {
                  return ZStack(Alignment::leading(), {Capsule().fill(Color::black().opacity(0.1)),
                                                       Capsule().fill(ShapeStyle::tint()).frame(g.size().width() * fraction, std::nullopt)})
                      .frame(g.size().width(), 6 * k);
                })
                    .frame(std::nullopt, 6 * k);
    }
    control = control.accessibilityValue(QStringLiteral("%1%").arg(int(std::round(fraction * 100))));
  }
  if (!label_) return control;
  return VStack(HorizontalAlignment::leading(), 6.0, {*label_, control});
}

namespace detail {
View makeProgressViewStyle(View content, ProgressViewStyle style) {
  return makeEnvironment(std::move(content), [style](EnvironmentValues &e) { e.set<ProgressViewStyleKey>(style); });
}
}  // namespace detail

}  // namespace ui
