// The day views' gallery.
#pragma once

#include "Art/DayViews/DayViewPages.h"

#include "platform/core/Date.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

// "Day views": one day in forty-six pictures, a page at a time; the example
// day while the day has no active hour (DayViews/DayViewsGallery.cpp).
struct DayViewsGalleryView : ui::Component<DayViewsGalleryView> {
  platform::Date day = platform::Date::now();  // any moment of the day shown

  // The day the pages draw: the installed support's day, or the example day
  // when it has no active hour.
  static DayViewContext shownDay(platform::Date day, platform::Date now);
  // Asks the hub for the day's buckets and other devices' days it lacks.
  static void loadDayIfNeeded(platform::Date day);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
