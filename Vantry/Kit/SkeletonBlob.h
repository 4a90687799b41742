// The one primitive of the loading skeletons: an ink-coloured shape whose
// opacity pulses between 0.07 and 0.13. The pulse is computed from wall-clock
// time, so every blob on screen stays in step without shared state.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

namespace vantry {

struct SkeletonBlob : ui::Component<SkeletonBlob> {
  SkeletonBlob(ui::AnyShape shape, int index) : shape(std::move(shape)), index(index) {}

  ui::AnyShape shape;
  int index = 0;

  static constexpr double period = 1.6;
  static constexpr double stepSeconds = 0.12;
  static constexpr double reducedMotionOpacity = 0.1;

  // Raised-cosine wave in 0...1; `unixSeconds` is the frame's time since 1970.
  static double phase(int index, double unixSeconds);
  static double opacity(int index, double unixSeconds);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
