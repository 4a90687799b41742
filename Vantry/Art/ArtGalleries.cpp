#include "ArtGalleries.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

ui::View HabitNatureFiftyGalleryView::body() const { return notBuiltPage("HabitNatureFiftyGalleryView"); }
ui::View HabitNatureRingGalleryView::body() const { return notBuiltPage("HabitNatureRingGalleryView"); }

}  // namespace vantry
