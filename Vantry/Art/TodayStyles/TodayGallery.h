// The today styles' gallery and one style's page.
#pragma once

#include "Art/TodayStyles/TodayStylePages.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

// "Today, thirty ways": the today styles one at a time over the person's data (TodayStyles/TodayGallery.cpp).
struct HabitTodayGalleryView : ui::Component<HabitTodayGalleryView> {
  ui::View body(ui::Context &ctx) const;
};

// One today style on its own page with the span picker.
struct HabitTodayStyleDetailView : ui::Component<HabitTodayStyleDetailView> {
  HabitTodayStyle style = HabitTodayStyle::tally;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
