#include "ArtGalleries.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

ui::View HabitNatureFiftyGalleryView::body() const { return notBuiltPage("HabitNatureFiftyGalleryView"); }

}  // namespace vantry
