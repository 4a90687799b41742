#include "SkeletonBlob.h"

#include "Kit/VTPalette.h"

#include "platform/ui/TimelineView.h"

#include <cmath>

namespace vantry {

double SkeletonBlob::phase(int index, double unixSeconds) {
  const double x = std::fmod(double(index) * stepSeconds + unixSeconds, period) / period;
  return (1.0 - std::cos(2.0 * M_PI * x)) * 0.5;
}

double SkeletonBlob::opacity(int index, double unixSeconds) { return 0.07 + 0.06 * phase(index, unixSeconds); }

ui::View SkeletonBlob::body(ui::Context &ctx) const {
  if (ctx.environment<ui::ReduceMotionKey>()) return shape.fill(palette::ink().opacity(reducedMotionOpacity));
  const ui::AnyShape s = shape;
  const int i = index;
  return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [s, i](const ui::TimelineContext &frame) {
    return s.fill(palette::ink().opacity(opacity(i, frame.date.timeIntervalSince1970())));
  });
}

}  // namespace vantry
