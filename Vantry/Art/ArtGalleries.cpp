#include "ArtGalleries.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

ui::View HabitPrototypesHubView::body() const { return notBuiltPage("HabitPrototypesHubView"); }
ui::View HabitTodayGalleryView::body() const { return notBuiltPage("HabitTodayGalleryView"); }
ui::View DayViewsGalleryView::body() const { return notBuiltPage("DayViewsGalleryView"); }

}  // namespace vantry
