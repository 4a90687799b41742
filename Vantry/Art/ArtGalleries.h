// The art's galleries and labs, opened from the developer tools index. Those
// whose drawings are not built yet show the "not built" page in their place.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct HabitPrototypesHubView : ui::Component<HabitPrototypesHubView> {
  ui::View body() const;
};
struct HabitTodayGalleryView : ui::Component<HabitTodayGalleryView> {
  ui::View body() const;
};
struct DayViewsGalleryView : ui::Component<DayViewsGalleryView> {
  ui::View body() const;
};
struct CalendarDayProgressGalleryView : ui::Component<CalendarDayProgressGalleryView> {
  ui::View body() const;
};
struct HabitObjectIconLabView : ui::Component<HabitObjectIconLabView> {
  ui::View body() const;
};
// The clay sprout's leaves posed with sliders, among every habit's clay icon.
struct HabitClayIconLabView : ui::Component<HabitClayIconLabView> {
  ui::View body(ui::Context &ctx) const;
};
// Ten packs of the four tab glyphs, each in a working copy of the tab bar (VTTabIconPacksGallery.cpp).
struct VTTabIconPacksGalleryView : ui::Component<VTTabIconPacksGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// Every clay still version the assets hold for one habit kind at a time.
struct ClayIconVersionsLabView : ui::Component<ClayIconVersionsLabView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
