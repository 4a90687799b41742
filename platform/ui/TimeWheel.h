// Hour and minute as wheels (the wheel date-picker style): the chosen row sits
// in a band in the middle with its neighbours above and below. A click on a
// neighbour, a vertical drag or the arrow keys on a focused wheel move it; a
// screen reader adjusts each wheel. 12-hour locales get an AM/PM wheel.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace ui {

struct TimeWheel : Component<TimeWheel> {
  static constexpr double rowHeight = 34;
  static constexpr int shownRows = 5;  // 170 points tall

  Binding<platform::Date> selection;
  DateRange range;
  View body(Context &ctx) const;
};

}  // namespace ui
