/*
 * Both pages defined here show the shared not-built page, each under its own type name.
 */
#include "ArtGalleries.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

ui::View HabitNaturePaperGalleryView::body() const { return notBuiltPage("HabitNaturePaperGalleryView"); }
ui::View HabitNatureRoundGalleryView::body() const { return notBuiltPage("HabitNatureRoundGalleryView"); }

}  // namespace vantry
