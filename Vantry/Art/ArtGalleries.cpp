#include "ArtGalleries.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

ui::View HabitNatureFiftyGalleryView::body() const { return notBuiltPage("HabitNatureFiftyGalleryView"); }
ui::View HabitNaturePaperGalleryView::body() const { return notBuiltPage("HabitNaturePaperGalleryView"); }
ui::View HabitNatureRoundGalleryView::body() const { return notBuiltPage("HabitNatureRoundGalleryView"); }

}  // namespace vantry
