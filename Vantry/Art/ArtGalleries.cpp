#include "ArtGalleries.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

ui::View HabitPrototypesHubView::body() const { return notBuiltPage("HabitPrototypesHubView"); }
ui::View HabitTodayGalleryView::body() const { return notBuiltPage("HabitTodayGalleryView"); }

}  // namespace vantry
